# Sourced first by the tests that mount a FUSE file system: runs the test again in a mount
# namespace of its own, so no other program on the machine sees its mounts (a stalled one
# would stall them too); skips the test (exit 77) where no such namespace can be made.
if [ -z "${ONDRIVEL_OWN_MOUNTS:-}" ]; then
  command -v unshare >/dev/null || { echo "skipped: unshare is missing"; exit 77; }
  unshare --mount --propagation private true 2>/dev/null \
    || { echo "skipped: no mount namespace of our own can be made (not root?)"; exit 77; }
  ONDRIVEL_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
