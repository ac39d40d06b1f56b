#!/usr/bin/env bash
# Installs the Debian packages listed in deps/debian-packages.txt that are missing.
# Sourced by play.sh and test.sh; every failure says what went wrong and what to do, on
# stderr, and returns non-zero.

# Prints the listed packages that dpkg does not report as installed.
zb_missing_packages() {
  local installed p
  # dpkg-query exits 1 when any named package is unknown to dpkg: that is the normal
  # answer on a machine that needs the install, so its status is not an error here.
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null |
              awk '/ install ok installed$/ {print $1}') || true
  for p in "$@"; do
    grep -qxF "${p%%:*}" <<<"$installed" || echo "$p"
  done
}

zb_install_packages() {
  local list here missing=() unknown=() p sudo="" line
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  mapfile -t list < <(grep -v '^\s*#' "$here/debian-packages.txt" | sed '/^\s*$/d')
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "setup: dpkg-query not found: this set-up needs Debian 12 or a system like it." >&2
    echo "setup: install these packages (or your system's equivalents) yourself: ${list[*]}" >&2
    return 1
  fi
  mapfile -t missing < <(zb_missing_packages "${list[@]}")
  [ ${#missing[@]} -eq 0 ] && return 0
  line="apt-get install -y --no-install-recommends ${missing[*]}"
  echo "setup: installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup: packages are missing and this is not root (and there is no sudo)." >&2
      echo "setup: as root, run:  apt-get update && $line" >&2
      return 1
    fi
    sudo="sudo"
  fi
  if ! $sudo apt-get update -qq; then
    echo "setup: 'apt-get update' failed (network, or /etc/apt/sources.list?); it was to install: ${missing[*]}" >&2
    echo "setup: once it works, run as root:  $line" >&2
    return 1
  fi
  if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    # apt names an unknown package among its errors; name it here too, plainly.
    if command -v apt-cache >/dev/null 2>&1; then
      for p in "${missing[@]}"; do
        apt-cache show "$p" >/dev/null 2>&1 || unknown+=("$p")
      done
    fi
    [ ${#unknown[@]} -eq 0 ] ||
      echo "setup: apt does not know these packages (is this Debian 12?): ${unknown[*]}" >&2
    echo "setup: 'apt-get install' failed for: ${missing[*]}" >&2
    echo "setup: fix the error above, then run as root:  $line" >&2
    return 1
  fi
  mapfile -t missing < <(zb_missing_packages "${missing[@]}")
  if [ ${#missing[@]} -ne 0 ]; then
    echo "setup: still not installed after apt-get install: ${missing[*]}" >&2
    return 1
  fi
}
