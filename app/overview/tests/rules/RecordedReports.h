/*
 * Holds two status reports as JSON text and parses them into the structure the card tests read.
 * Because the text goes through SystemReportParser, those tests also cover the key names and the
 * shapes the parser accepts. The laptop text has an external disk between two internal ones, two
 * processes with equal cpu shares and one with none, and an interface with both "rx_rate_mbs" and
 * "down". The desktop text has used figures above their totals and a network given as one object
 * instead of a list. Expected values in the tests are worked out from these figures, so an edit
 * here has to be followed there.
 */
#pragma once

#include <string_view>

#include <gtest/gtest.h>

#include "core/worker-client/SystemReportParser.h"

namespace sorvi::overview::testing {

// A laptop's status as the sampler wrote it: every section present.
inline constexpr std::string_view kLaptopReport = R"({
  "host": "workbench", "health_score": 82, "uptime": "3 days, 4:05", "procs": 312,
  "hardware": {"model": "ThinkPad X1", "cpu_model": "Intel Core i7-1185G7", "total_ram": "16.0 GB",
               "disk_size": "512 GB", "os_version": "Debian 12"},
  "cpu": {"usage": 91.26, "per_core": [10, 20, 30, 40, 50], "per_core_estimated": false,
          "load1": 1.5, "load5": 1.25, "load15": 1.0, "logical_cpu": 8},
  "gpu": [{"name": "Iris Xe", "usage": 12.5, "memory_used": 512, "memory_total": 8192, "core_count": 96,
           "note": "Shared memory"}],
  "memory": {"total": 16000000000, "used": 12000000000, "used_percent": 75.0, "swap_used": 1000000000,
             "swap_total": 4000000000, "cached": 2000000000, "pressure": "warn"},
  "disks": [{"name": "/", "mount": "/", "device": "/dev/nvme0n1p2", "total": 500000000000, "used": 400000000000,
             "used_percent": 80.0, "fstype": "ext4", "external": false},
            {"name": "Backup", "mount": "/media/backup", "device": "/dev/sdb1", "total": 1000000000000,
             "used": 960000000000, "used_percent": 96.0, "fstype": "exfat", "external": true},
            {"name": "home", "mount": "/home", "total": 200000000000, "used": 100000000000, "used_percent": 50.0}],
  "disk_io": {"read_rate": 0.5, "write_rate": 12.34},
  "disk_io_history": {"read_history": [0.1, 0.5], "write_history": [12.34]},
  "network": [{"name": "lo", "ip": "", "rx_rate_mbs": 0.25, "tx_rate_mbs": 0.25},
              {"name": "wlan0", "ip": "192.168.1.20", "rx_rate_mbs": 1.5, "down": 9.0, "up": 0.125}],
  "network_history": {"rx_history": [0.5, 1.75], "tx_history": [0.25, 0.375]},
  "proxy": {"enabled": true, "type": "HTTP", "host": "proxy.lan:3128"},
  "batteries": [{"percent": 64.5, "charging": false, "status": "Discharging", "time_left": "2:30",
                 "health": "Good", "cycle_count": 312, "capacity": 70}],
  "thermal": {"gpu_temp": 54.25, "battery_temp": 31.5, "fan_speed": 2400, "system_power": 11.25,
              "adapter_power": 0, "battery_power": -11.25},
  "top_processes": [{"pid": 4242, "name": "compiler", "command": "/usr/bin/cc", "cpu": 12.5, "memory": 3.0},
                    {"pid": 777, "name": "browser", "command": "/usr/bin/browser", "cpu": 88.0, "memory": 20.0},
                    {"pid": 999, "name": "idle", "memory": 0.5},
                    {"pid": 1001, "name": "editor", "cpu": 12.5, "memory": 5.0}]
})";

// A desktop without a battery, graphics figures or histories.
inline constexpr std::string_view kDesktopReport = R"({
  "host": "tower", "cpu": {"load_average": [0.5], "p_core_count": 0, "e_core_count": 4},
  "memory": {"total": 100, "used": 120, "swap_total": 0, "swap_used": 10, "cached": 0, "pressure": ""},
  "disks": [{"name": "data", "mount": "/", "total": 100, "used": 120}],
  "gpu": [{"name": "Display controller", "memory_total": 0}],
  "network": {"name": "eth0", "rx_rate_mbs": 0.009, "tx_rate_mbs": 0}
})";

// Call it from a running test: a text that does not parse is recorded as a failure of that test,
// but does not stop it. The caller then gets an empty report, because the failed result holds no
// value to dereference. Mismatches that follow in such a test come from the empty report, so read
// the parse failure first. It is inline so that several test sources can include this header
// without defining it twice.
inline status::SystemReport parsedReport(std::string_view text) {
    auto report = workerclient::SystemReportParser::parseStatus(text);
    EXPECT_TRUE(report.ok());
    return report.ok() ? *report : status::SystemReport{};
}

}  // namespace sorvi::overview::testing
