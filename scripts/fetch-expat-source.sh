#!/usr/bin/env bash
# Puts Debian's source of expat, the XML parser the log library reads XML
# event exports with, under build/deps/expat, for the builds that compile it
# themselves (the page, with emscripten): the same parser, with Debian's
# patches, as the native builds link. Fetched once from Debian's archive
# through a source list of our own; the machine's apt setup is left as it is.
#   scripts/fetch-expat-source.sh   prints the source folder
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/deps"
folder="$deps/expat"
if [ -f "$folder/lib/xmlparse.c" ]; then
  echo "$folder"
  exit 0
fi
apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$deps/download"
# The suites the machine installs from, as source lists.
for list in /etc/apt/sources.list.d/*.sources; do
  [ -f "$list" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$list" >"$apt_dir/sources.list.d/$(basename "$list")"
done
apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
             -o Dir::State::Lists="$apt_dir/lists" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
apt-get -q "${apt_options[@]}" update >&2
# The version the machine's libexpat1-dev is, when the archive has its
# source; else the newest source the archive has that downloads (a mirror
# may lack a security update's files).
installed=$(dpkg-query -W -f '${Version}' libexpat1-dev 2>/dev/null || true)
versions=$( (echo "$installed"; apt-cache "${apt_options[@]}" showsrc expat |
             sed -n 's/^Version: //p' | sort -rV) | grep . | awk '!seen[$0]++')
cd "$deps/download"
fetched=""
for version in $versions; do
  rm -rf ./*
  if apt-get -q "${apt_options[@]}" source --download-only "expat=$version" >&2; then
    fetched=$version
    break
  fi
done
if [ -z "$fetched" ]; then
  echo "fetch-expat-source.sh: Debian's archive gave no source of expat" >&2
  exit 1
fi
echo "fetch-expat-source.sh: expat $fetched" >&2
dpkg-source --no-check -x ./expat_*.dsc unpacked >&2
rm -rf "$folder"
mv unpacked/expat "$folder" 2>/dev/null || mv unpacked "$folder"
echo "$folder"
