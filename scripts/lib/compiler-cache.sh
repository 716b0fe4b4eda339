# Sourced by scripts/build.sh and scripts/test.sh: every build compiles through
# ccache where it is installed (scripts/deps/core.txt), so that a file compiled
# before, in this clone or in another clone on the same machine, comes from the
# cache. CMake takes the launcher from the environment when it first
# configures a build, the Windows cross builds and the page's among them.
# Paths under the checkout are hashed as relative ones, so two clones share
# what they compile alike.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  # Room for every build of the suite (developer, sanitizers, fuzzing, the
  # page, both Windows builds).
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
fi
