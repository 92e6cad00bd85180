/*
 * Turns the optional members of a JSON record into one identity and writes that identity back, so
 * that an unknown object stays unknown in both directions.
 */
#include "core/worker-client/WalkedRecord.h"

#include "platform/Json.h"
#include "platform/JsonReader.h"

namespace sorvi::workerclient {

scan::WalkedIdentity WalkedRecordMembers::identity() const {
    // A device of 5 without an inode gives {}, and a mount found beside it is dropped too.
    if (!device || !inode) return {};
    return {{*device, *inode}, mount};
}

scan::WalkedIdentity readWalkedIdentity(const platform::json::Reader& object) {
    return WalkedRecordMembers{object.optionalUInt64("device"), object.optionalUInt64("inode"),
                               object.optionalUInt64("mount")}
        .identity();
}

void writeWalkedIdentity(nlohmann::ordered_json& object, const scan::WalkedIdentity& walked) {
    if (walked.object == scan::FileIdentity{}) return;
    object["device"] = walked.object.device;
    object["inode"] = walked.object.inode;
    if (walked.mount) object["mount"] = *walked.mount;
}

}  // namespace sorvi::workerclient
