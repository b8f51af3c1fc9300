#!/usr/bin/env bash
# Installation and packaging, tried as users do: install into a temporary
# prefix, build hosts against it, move it, build and unpack the .deb.
#   install_test.sh layout|pkgconfig|findpackage|moved|deb|lintian
# CTest sets the environment (tests/install/CMakeLists.txt): HRG_BUILD_DIR,
# HRG_SOURCE_DIR, HRG_VERSION, HRG_INTERFACE_VERSION, HRG_LIBDIR,
# HRG_MAN_PAGES, HRG_PYTHON_DIR, HRG_C_COMPILER, HRG_BUILD_TYPE.
set -euo pipefail

# Without links in its path, as the tool sees its own location.
scratch=$(realpath "$(mktemp -d "$HRG_BUILD_DIR/install-test.XXXXXX")")
trap 'rm -rf "$scratch"' EXIT
major=${HRG_VERSION%%.*}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

install_into() {
  cmake --install "$HRG_BUILD_DIR" --prefix "$1" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; fail "cmake --install --prefix $1"; }
}

# Every file and link an installation holds, relative to its prefix.
expected_files() {
  local lib=$HRG_LIBDIR
  printf '%s\n' bin/hrg include/hrg/plugin.h \
    "$lib/libhrg.so" "$lib/libhrg.so.$major" "$lib/libhrg.so.$HRG_VERSION" \
    "$lib/pkgconfig/hrg.pc" "$lib/cmake/hrg/hrgConfig.cmake" \
    "$lib/cmake/hrg/hrgConfigVersion.cmake" "$lib/cmake/hrg/hrgTargets.cmake" \
    "$lib/cmake/hrg/hrgTargets-$(tr '[:upper:]' '[:lower:]' <<<"${HRG_BUILD_TYPE:-noconfig}").cmake" \
    share/doc/hrg/copyright share/doc/hrg/changelog.gz share/hrg/data/sample/README.md
  for table in ValidationLists Lists RuleDefs TriggerAndRulesToHrg Combination Code; do
    echo "share/hrg/data/sample/$table.csv.enc"
  done
  (cd "$HRG_SOURCE_DIR" && find examples -type f) | sed 's|^|share/hrg/|'
  if [ "$HRG_MAN_PAGES" = ON ]; then
    echo share/man/man1/hrg.1.gz
    "$HRG_BUILD_DIR/hrg" --help | sed -n '/^Subcommands:/,/^$/p' |
      awk 'NR > 1 && NF { print "share/man/man1/hrg-" $1 ".1.gz" }'
  fi
  if [ -d "$HRG_SOURCE_DIR/python/hrg" ]; then
    (cd "$HRG_SOURCE_DIR/python" && find hrg -type f ! -name '*.pyc' ! -path '*/__pycache__/*') |
      sed "s|^|$HRG_PYTHON_DIR/|"
  fi
}

same_files() {  # same_files ACTUAL EXPECTED: sorted lists of paths
  diff -u "$2" "$1" >&2 || fail "the installed files differ from the expected ones (- missing, + extra)"
}

# The responses that COMMAND... prints for the example NAME must be the
# checked-in expected ones.
expect_example() {  # expect_example NAME COMMAND...
  local name=$1
  shift
  "$@" >"$scratch/$name.out" || fail "$* exited with $?"
  diff -q "$HRG_SOURCE_DIR/examples/expected/$name" "$scratch/$name.out" >/dev/null ||
    fail "$* gave other responses than examples/expected/$name"
}

case_layout() {
  local prefix=$scratch/prefix
  install_into "$prefix"
  (cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) >"$scratch/actual"
  expected_files | sort >"$scratch/expected"
  same_files "$scratch/actual" "$scratch/expected"

  local lib=$prefix/$HRG_LIBDIR
  [ "$(readlink "$lib/libhrg.so")" = "libhrg.so.$major" ] || fail "libhrg.so does not link to libhrg.so.$major"
  [ "$(readlink "$lib/libhrg.so.$major")" = "libhrg.so.$HRG_VERSION" ] || fail "libhrg.so.$major does not link to the library"
  grep -qF "Library soname: [libhrg.so.$major]" <<<"$(readelf -d "$lib/libhrg.so.$HRG_VERSION")" ||
    fail "the SONAME is not libhrg.so.$major"
  if grep -qE "RPATH|RUNPATH" <<<"$(readelf -d "$lib/libhrg.so.$HRG_VERSION" "$prefix/bin/hrg")"; then
    fail "an installed binary keeps a run path of the build"
  fi
  # The version of CMakeLists.txt is what every part reports.
  grep -q "plug-in version $HRG_VERSION, interface $HRG_INTERFACE_VERSION\$" <<<"$("$prefix/bin/hrg" version)" ||
    fail "hrg version does not report $HRG_VERSION and interface $HRG_INTERFACE_VERSION"
  [ "$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --modversion hrg)" = "$HRG_VERSION" ] ||
    fail "hrg.pc does not hold version $HRG_VERSION"
  [ "$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --variable=prefix hrg)" = "$prefix" ] ||
    fail "hrg.pc does not name the prefix it was installed into"
  if [ "$HRG_MAN_PAGES" = ON ]; then
    zgrep -q 'refdata' "$prefix/share/man/man1/hrg-group.1.gz" || fail "hrg-group(1) lacks --refdata"
    zgrep -q 'hrg-group' "$prefix/share/man/man1/hrg.1.gz" || fail "hrg(1) does not refer to hrg-group(1)"
  fi
}

# The host HOST reports the version of CMakeLists.txt and groups the
# installed em example with the installed sample data of PREFIX.
run_host() {  # run_host HOST PREFIX
  local host=$1 prefix=$2
  [ "$("$host" --version)" = "$HRG_VERSION $HRG_INTERFACE_VERSION" ] ||
    fail "the host reads version $("$host" --version), not $HRG_VERSION $HRG_INTERFACE_VERSION"
  expect_example em.jsonl "$host" "$prefix/share/hrg/data/sample/" "$prefix/share/hrg/examples/em.jsonl"
}

case_pkgconfig() {
  local prefix=$scratch/prefix
  install_into "$prefix"
  local flags
  flags=$(PKG_CONFIG_PATH=$prefix/$HRG_LIBDIR/pkgconfig pkg-config --cflags --libs hrg)
  # shellcheck disable=SC2086  # the flags are words
  "$HRG_C_COMPILER" -std=c11 -Wall -Werror "$HRG_SOURCE_DIR/tests/install/host/host.c" $flags -o "$scratch/host"
  LD_LIBRARY_PATH=$prefix/$HRG_LIBDIR run_host "$scratch/host" "$prefix"
}

case_findpackage() {
  local prefix=$scratch/prefix
  install_into "$prefix"
  cmake -S "$HRG_SOURCE_DIR/tests/install/host" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$HRG_C_COMPILER" -DHRG_EXPECTED_VERSION="$HRG_VERSION" >"$scratch/cmake.log" ||
    { cat "$scratch/cmake.log" >&2; fail "find_package(hrg $HRG_VERSION) in a host project"; }
  cmake --build "$scratch/build" >"$scratch/build.log" || { cat "$scratch/build.log" >&2; fail "building the host"; }
  # CMake gives the host the library's directory as its run path.
  run_host "$scratch/build/host" "$prefix"
}

case_moved() {
  install_into "$scratch/first"
  mkdir "$scratch/elsewhere"
  mv "$scratch/first" "$scratch/elsewhere/prefix"
  local prefix=$scratch/elsewhere/prefix
  grep -qF "default reference data: $prefix/share/hrg/data/sample/" <<<"$("$prefix/bin/hrg" version)" ||
    fail "the moved hrg does not take the sample data beside it: $("$prefix/bin/hrg" version)"
  (cd / && expect_example apc.jsonl "$prefix/bin/hrg" group "$prefix/share/hrg/examples/apc.jsonl" -q)

  # Copied alone, the tool finds no data and says where it looked.
  mkdir "$scratch/lone"
  cp "$prefix/bin/hrg" "$scratch/lone/"
  local errors
  errors=$("$scratch/lone/hrg" group -q </dev/null 2>&1) && fail "the lone hrg grouped without data"
  grep -qF "looked in $scratch/share/hrg/data/sample/, $scratch/lone/data/sample/" <<<"$errors" ||
    fail "the lone hrg does not say where it looked: $errors"
}

build_deb() {
  cpack --config "$HRG_BUILD_DIR/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack"; }
  deb=$scratch/package/hrg_${HRG_VERSION}_amd64.deb
  [ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$scratch/package")"
}

case_deb() {
  build_deb
  dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort >"$scratch/actual"
  expected_files | sort >"$scratch/expected"
  same_files "$scratch/actual" "$scratch/expected"

  local depends
  depends=$(dpkg-deb --field "$deb" Depends)
  for needed in libc6 libstdc++6; do
    grep -qw "$needed" <<<"$depends" || fail "Depends ($depends) lacks $needed"
  done
  if grep -qiE 'boost|rapidjson|cli11|gtest|gmock|benchmark|-dev' <<<"$depends"; then
    fail "Depends ($depends) names a build-only package"
  fi

  dpkg-deb -x "$deb" "$scratch/root"
  local usr=$scratch/root/usr
  grep -qx 'prefix=/usr' "$usr/$HRG_LIBDIR/pkgconfig/hrg.pc" || fail "the packaged hrg.pc does not name /usr"
  grep -qF "default reference data: $usr/share/hrg/data/sample/" <<<"$("$usr/bin/hrg" version)" ||
    fail "the unpacked hrg does not take the sample data beside it"
  expect_example nac.jsonl "$usr/bin/hrg" group "$usr/share/hrg/examples/nac.jsonl" -q
}

case_lintian() {
  command -v lintian >/dev/null || { echo "lintian is not installed: skipped"; exit 77; }
  build_deb
  lintian --fail-on error "$deb" || fail "lintian reports errors"
}

"case_$1"
