# Sourced by the install tests: HOME and the XDG folders inside the test's own
# temporary folder, as every test program has them (the validators, man and
# dpkg-shlibdeps never see the home of whoever runs the tests), and TMPDIR
# there too (lintian leaves a cache file in it).
#   private_home <folder>
private_home() {
  local d=$1
  mkdir -p "$d/home" "$d/tmp" "$d/xdg/config" "$d/xdg/data" "$d/xdg/state" "$d/xdg/cache"
  mkdir -m 700 "$d/xdg/runtime"
  export HOME=$d/home XDG_CONFIG_HOME=$d/xdg/config XDG_DATA_HOME=$d/xdg/data XDG_STATE_HOME=$d/xdg/state \
         XDG_CACHE_HOME=$d/xdg/cache XDG_RUNTIME_DIR=$d/xdg/runtime TMPDIR=$d/tmp
}
