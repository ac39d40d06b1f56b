#!/usr/bin/env bash
# Installs the Debian packages listed in deps/debian-packages.txt that are missing.
# Sourced by play.sh and test.sh.
zb_install_packages() {
  local list here missing=() installed
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  mapfile -t list < <(grep -v '^\s*#' "$here/debian-packages.txt" | sed '/^\s*$/d')
  # One query for the whole list keeps the check quick on every start.
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${list[@]}" 2>/dev/null |
              awk '/ install ok installed$/ {print $1}')
  for p in "${list[@]}"; do
    grep -qxF "${p%%:*}" <<<"$installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then sudo="sudo"; else
      echo "Packages missing and not root (no sudo): ${missing[*]}" >&2; return 1; fi
  fi
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}
