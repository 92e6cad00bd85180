# Shared body of the scripts that render one feature's page in the real Sorvi window, offscreen,
# in both themes and both languages. Source it, define two functions, then call
# render_feature_window:
#   fixture_home HOME BASE THEME      fills the temporary home (BASE is its parent, for
#                                     folders outside the home)
#   automation_commands SHOT HOME THEME
#                                     prints the automation commands; SHOT is the file prefix
#                                     for its snapshots ("snapshot $SHOT-1-empty.png")
#   render_feature_window BUILD OUT PREFIX PLUGINS [EXTRA_SETTINGS]
#     PLUGINS is the installed plugin identifiers separated by spaces; EXTRA_SETTINGS, when
#     given, is a command printing more settings members (", \"key\": {...}") for THEME.
# Each run gets a fresh temporary home with its own Trash, removed afterwards.
# A script that defines `sudo_left HOME` renders a person's home where `sudo` left folders: the
# function prints those folders, one a line. Sorvi then runs as an ordinary user (as root: the
# unprivileged user SORVI_RENDER_UID, default 65534, owns the home and root keeps those folders;
# as an ordinary user: those folders are made unwritable, which the system refuses alike).

put_file() {  # put_file FILE BYTES CHAR: a file of BYTES copies of CHAR, folders made
  mkdir -p "$(dirname "$1")"
  head -c "$2" /dev/zero | tr '\0' "$3" >"$1"
}

render_feature_window() {
  local build=$1 out=$2 prefix=$3 plugins=$4 extra=${5:-}
  mkdir -p "$out"
  local installed="" id
  for id in $plugins; do
    installed+="${installed:+, }{\"string\": \"$id\"}"
  done
  local theme language base home more
  for theme in warm ink; do
    for language in english chinese; do
      base=$(mktemp -d)
      home=$base/home
      mkdir -p "$home/.config/Sorvi" && mkdir -m 700 "$base/runtime"
      fixture_home "$home" "$base" "$theme"
      more=""
      [[ -n $extra ]] && more=$("$extra" "$theme")
      cat >"$home/.config/Sorvi/settings.json" <<JSON
{"format": "sorvi-settings", "version": 1, "values": {
  "appearanceTheme": {"string": "$theme"},
  "plugins.installed": {"array": [$installed]},
  "plugins.onboardingVersion": {"int": 3},
  "sorvi.language.preference": {"string": "$language"}$more}}
JSON
      local shots=$out as=()
      if declare -F sudo_left >/dev/null; then
        shots=$base/shots && mkdir -p "$shots"
        local sudo_folders folder
        sudo_folders=$(sudo_left "$home")
        if [[ $(id -u) == 0 ]]; then
          local uid=${SORVI_RENDER_UID:-65534}
          chmod 755 "$base" && chown -R "$uid:$uid" "$base"
          while IFS= read -r folder; do [[ -n $folder ]] && chown -R 0:0 "$folder"; done <<<"$sudo_folders"
          as=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
        else
          while IFS= read -r folder; do [[ -n $folder ]] && chmod 0555 "$folder"; done <<<"$sudo_folders"
        fi
      fi
      automation_commands "$shots/$prefix-$theme-$language" "$home" "$theme" |
        HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
          XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$base/runtime TMPDIR=$base \
          QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "${as[@]}" "$build/bin/Sorvi" --automation |
        grep -v '^ok ' || true
      [[ $shots != "$out" ]] && { cp "$shots"/*.png "$out"/ 2>/dev/null || true; }
      chmod -R u+rwx "$base" 2>/dev/null || true
      rm -rf "$base"
    done
  done
  echo "$out"
}
