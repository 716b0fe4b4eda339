#!/usr/bin/env bash
# Installs the Debian packages that scripts/deps/*.txt list and that are not
# installed yet. Each list file belongs to one part of the project; a line
# "arch:i386" in a list adds that foreign architecture first.
#   install-deps.sh            every list
#   install-deps.sh core web   the lists named (core.txt, web.txt)
set -euo pipefail
cd "$(dirname "$0")/deps"

lists=()
if [ $# -eq 0 ]; then
  lists=(*.txt)
else
  for name in "$@"; do
    [ -f "$name.txt" ] || { echo "install-deps: no list scripts/deps/$name.txt" >&2; exit 2; }
    lists+=("$name.txt")
  done
fi

packages=()
architectures=()
for list in "${lists[@]}"; do
  while read -r line; do
    line=${line%%#*}
    line=${line//[[:space:]]/}
    [ -n "$line" ] || continue
    case $line in
      arch:*) architectures+=("${line#arch:}") ;;
      *) packages+=("$line") ;;
    esac
  done <"$list"
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

update_needed=0
for arch in "${architectures[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
    update_needed=1
  fi
done

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ] && [ $update_needed -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi
echo "install-deps: installing ${missing[*]:-(architecture only)}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
[ ${#missing[@]} -eq 0 ] || "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
