#!/usr/bin/env bash
# The set-up path of play.sh and test.sh on machines that lack some or all of the
# packages. Runs the real scripts with stand-in dpkg-query, apt-get, apt-cache, sudo, id and
# cmake on a PATH that holds nothing else but the plain tools the scripts use, so nothing
# is installed or built for real. Needs only bash and coreutils: test.sh runs it before
# anything is installed.
set -uo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mapfile -t all < <(grep -v '^\s*#' "$repo/deps/debian-packages.txt" | sed '/^\s*$/d')

# Plain tools the scripts need, linked one by one so that no real sudo, apt or dpkg is seen.
mkdir -p "$work/tools"
for t in bash env grep sed awk dirname cat nproc mktemp rm tr; do
  real=$(command -v "$t") || { echo "install_path_test: '$t' not found" >&2; exit 1; }
  ln -s "$real" "$work/tools/$t"
done

# Stand-ins. State lives in $STATE: 'installed' (one package a line, as dpkg knows them),
# 'known' (what apt can install), and 'calls' (every stand-in call, in order).
mkdir -p "$work/stand-ins"
cat >"$work/stand-ins/dpkg-query" <<'EOF'
#!/usr/bin/env bash
# Like the real one: status lines for the packages it knows, exit 1 naming the others.
fmt=""; names=()
for a in "$@"; do case "$a" in -W) ;; -f=*) fmt=${a#-f=} ;; *) names+=("$a") ;; esac; done
rc=0
for n in "${names[@]}"; do
  if grep -qxF "$n" "$STATE/installed"; then echo "$n install ok installed"
  else echo "dpkg-query: no packages found matching $n" >&2; rc=1; fi
done
exit $rc
EOF
cat >"$work/stand-ins/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $* uid=$(id -u)" >>"$STATE/calls"
case " $* " in
  *" update "*) [ "${FAIL:-}" = update ] && { echo "E: update failed" >&2; exit 100; }; exit 0 ;;
esac
[ "${FAIL:-}" = install ] && { echo "E: install failed" >&2; exit 100; }
pkgs=(); for a in "$@"; do case "$a" in -*|install) ;; *) pkgs+=("$a") ;; esac; done
for p in "${pkgs[@]}"; do
  grep -qxF "$p" "$STATE/known" || { echo "E: Unable to locate package $p" >&2; exit 100; }
done
printf '%s\n' "${pkgs[@]}" >>"$STATE/installed"
EOF
cat >"$work/stand-ins/apt-cache" <<'EOF'
#!/usr/bin/env bash
[ "$1" = show ] && grep -qxF "$2" "$STATE/known"
EOF
cat >"$work/stand-ins/id" <<'EOF'
#!/usr/bin/env bash
[ "$1" = -u ] && echo "${UID_NOW:-0}"
EOF
cat >"$work/stand-ins/sudo" <<'EOF'
#!/usr/bin/env bash
echo "sudo $1" >>"$STATE/calls"
UID_NOW=0 exec "$@"
EOF
cat >"$work/stand-ins/cmake" <<'EOF'
#!/usr/bin/env bash
echo "cmake $*" >>"$STATE/calls"
exit 3  # stops the script here: the build would start
EOF
chmod +x "$work/stand-ins/"*
no_sudo="$work/no-sudo"; mkdir -p "$no_sudo"
for f in "$work/stand-ins/"*; do [ "$(basename "$f")" = sudo ] || ln -s "$f" "$no_sudo/"; done
no_dpkg="$work/no-dpkg"; mkdir -p "$no_dpkg"
for f in "$work/stand-ins/"*; do [ "$(basename "$f")" = dpkg-query ] || ln -s "$f" "$no_dpkg/"; done

failures=0
# case | stand-ins | installed | uid | fail | expected status | expected in calls | expected on stderr
# 'missing' in an expectation is replaced by the packages the case leaves out.
run_case() {
  local script=$1 name=$2 bin=$3 have=$4 uid=$5 fail=$6 want_rc=$7 want_calls=$8 want_err=$9
  local state="$work/state-$script-$name" missing=() p
  mkdir -p "$state"; : >"$state/calls"
  printf '%s\n' "${all[@]}" >"$state/known"
  case "$have" in
    all) printf '%s\n' "${all[@]}" >"$state/installed" ;;
    none) : >"$state/installed"; missing=("${all[@]}") ;;
    half) : >"$state/installed"
          for i in "${!all[@]}"; do
            if (( i % 2 )); then echo "${all[$i]}" >>"$state/installed"; else missing+=("${all[$i]}"); fi
          done ;;
  esac
  want_calls=${want_calls//missing/${missing[*]}}
  want_err=${want_err//missing/${missing[*]}}
  local rc
  env -i HOME="$work" PATH="$bin:$work/tools" STATE="$state" UID_NOW="$uid" FAIL="$fail" \
    ZB_SKIP_SETUP_TEST=1 "$repo/$script" >"$state/out" 2>"$state/err" </dev/null
  rc=$?
  local ok=1
  [ "$rc" = "$want_rc" ] || ok=0
  [ -z "$want_calls" ] || grep -qF -- "$want_calls" "$state/calls" || ok=0
  [ -z "$want_err" ] || grep -qF -- "$want_err" "$state/err" || ok=0
  # The build starts (status 3 from the stand-in cmake) only where the case expects it.
  if [ "$want_rc" != 3 ] && grep -q '^cmake' "$state/calls"; then ok=0; fi
  # No apt-get at all when nothing is missing; never apt-get before sudo when not root.
  if [ "$have" = all ] && [ "$want_rc" = 3 ] && grep -q '^apt-get' "$state/calls"; then ok=0; fi
  if [ "$uid" != 0 ] && grep -q 'uid=[1-9]' "$state/calls"; then ok=0; fi
  if [ $ok = 1 ]; then
    echo "ok    $script $name"
  else
    failures=$((failures + 1))
    echo "FAIL  $script $name: status $rc (want $want_rc)"
    echo "      want in calls: ${want_calls:-(any)}"; sed 's/^/      call: /' "$state/calls"
    echo "      want on stderr: ${want_err:-(any)}"; sed 's/^/      err: /' "$state/err"
  fi
}

for script in test.sh play.sh; do
  S="$work/stand-ins"
  run_case $script fresh-root         "$S"       half 0    ""      3 "apt-get install -y -qq --no-install-recommends missing uid=0" ""
  run_case $script nothing-installed  "$S"       none 0    ""      3 "apt-get install -y -qq --no-install-recommends missing uid=0" ""
  run_case $script all-present        "$S"       all  0    ""      3 "cmake" ""
  run_case $script sudo               "$S"       half 1000 ""      3 "apt-get install -y -qq --no-install-recommends missing uid=0" ""
  run_case $script no-sudo            "$no_sudo" half 1000 ""      1 "" "apt-get install -y --no-install-recommends missing"
  run_case $script update-fails       "$S"       half 0    update  1 "apt-get update" "it was to install: missing"
  run_case $script install-fails      "$S"       half 0    install 1 "apt-get install" "'apt-get install' failed for: missing"
  run_case $script no-dpkg            "$no_dpkg" half 0    ""      1 "" "dpkg-query not found"
done

# A package apt does not know: the list gains one name that no stand-in can install.
extra="$work/extra-repo"
mkdir -p "$extra/deps"
cp "$repo/test.sh" "$repo/play.sh" "$extra/"
cp "$repo/deps/setup.sh" "$extra/deps/"
{ cat "$repo/deps/debian-packages.txt"; echo zb-no-such-package; } >"$extra/deps/debian-packages.txt"
repo_saved=$repo; repo=$extra
run_case test.sh unknown-package "$work/stand-ins" all 0 "" 1 "apt-get install" \
  "apt does not know these packages (is this Debian 12?): zb-no-such-package"
repo=$repo_saved

if [ $failures -ne 0 ]; then
  echo "install_path_test: $failures case(s) failed" >&2
  exit 1
fi
echo "install_path_test: every case passed"
