# Shared by the installer test scripts: named checks, counted and summed up
# in one last line, and comparisons of installed bundles with dist.
passed=0 failed=0

# check NAME COMMAND...: runs COMMAND; its status is the check's.
check() {
  check_name=$1
  shift
  if "$@" >/dev/null 2>&1; then
    passed=$((passed + 1))
    printf "ok: %s\n" "$check_name"
  else
    failed=$((failed + 1))
    printf "FAILED: %s\n" "$check_name"
    return 1
  fi
}

# check_installed LABEL VST3_DIR LV2_DIR CLAP_DIR: each of our bundles there
# is byte for byte dist's (same files, same content, nothing more).
check_installed() {
  check "$1: the VST 3 bundle is dist's" diff -r "$dist/quenvar-skarrow.vst3" "$2/quenvar-skarrow.vst3"
  check "$1: the LV2 bundle is dist's" diff -r "$dist/quenvar-skarrow.lv2" "$3/quenvar-skarrow.lv2"
  check "$1: the CLAP folder is dist's" diff -r "$dist/quenvar-skarrow-clap" "$4/quenvar-skarrow-clap"
}

# Every path under a folder with its type, mode and content.
snapshot() {
  (cd "$1" && find . -printf '%p %y %m\n' | sort && find . -type f -print0 | sort -z | xargs -0 -r md5sum)
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
}
