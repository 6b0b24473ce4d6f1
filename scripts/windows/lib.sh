# Shared by the scripts in scripts/windows: where the Windows SDK is, and how it is packed.
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/talvo-mingw"
_talvo_windows_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Debian's wine64 package puts its programs in /usr/lib/wine, off the PATH.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine || echo wine64)"
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver="$(command -v wineserver || echo wineserver)"

# The hash of the recipe: the build script and everything under sdk/.
talvo_sdk_hash() {
  (cd "$_talvo_windows_dir" && find build-sdk sdk -type f | LC_ALL=C sort | xargs sha256sum) |
    sha256sum | cut -c1-16
}

# The folder the recipe builds into (it holds prefix/).
talvo_sdk_dir() {
  if [ -n "${TALVO_MINGW_SDK:-}" ]; then
    echo "$TALVO_MINGW_SDK"
  else
    echo "$cache_root/$(talvo_sdk_hash)"
  fi
}

# The packed SDK beside the repository, for a machine that has not built one.
talvo_packed_sdk() {
  echo "$(cd "$_talvo_windows_dir/../.." && pwd)/../shared/windows-sdk/talvo-mingw-sdk.tar.zst"
}

# Finds a complete SDK: $TALVO_MINGW_SDK, the recipe's cache folder, or the packed SDK unpacked
# into the cache (once). Prints the folder holding prefix/, or nothing.
talvo_find_sdk() {
  local dir
  dir="$(talvo_sdk_dir)"
  if [ -f "$dir/prefix/mingw-w64-x86_64-posix.cmake" ] && { [ -n "${TALVO_MINGW_SDK:-}" ] || [ -f "$dir/complete" ]; }; then
    echo "$dir"
    return 0
  fi
  [ -z "${TALVO_MINGW_SDK:-}" ] || return 0
  local packed
  packed="$(talvo_packed_sdk)"
  [ -f "$packed" ] || return 0
  dir="$cache_root/packed-$(sha256sum "$packed" | cut -c1-16)"
  if [ ! -f "$dir/complete" ]; then
    talvo_sdk_unpack "$packed" "$dir" >&2
  fi
  echo "$dir"
}

# talvo_sdk_unpack FILE DIR
talvo_sdk_unpack() {
  local file="$1" dir="$2"
  rm -rf "$dir.partial"
  mkdir -p "$dir.partial"
  tar --zstd -xf "$file" -C "$dir.partial"
  if [ ! -f "$dir.partial/prefix/mingw-w64-x86_64-posix.cmake" ]; then
    echo "build-sdk: $file holds no prefix/ with a toolchain file" >&2
    rm -rf "$dir.partial"
    return 1
  fi
  rm -rf "$dir"
  mv "$dir.partial" "$dir"
  touch "$dir/complete"
}

# talvo_sdk_pack DIR FILE
talvo_sdk_pack() {
  local dir="$1" file="$2"
  tar -C "$dir" --sort=name --owner=0 --group=0 --numeric-owner -cf - prefix | zstd -19 -T0 -q -o "$file" -f
  echo "build-sdk: packed $(du -h "$file" | cut -f1) into $file"
}

# talvo_pc NAME DESCRIPTION VERSION LIBS: a relocatable pkg-config file
talvo_pc() {
  cat <<PC
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $1
Description: $2
Version: $3
Libs: -L\${libdir} $4
Cflags: -I\${includedir}
PC
}
