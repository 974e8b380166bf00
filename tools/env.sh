# Sourced by the project's scripts: the environment every build and run uses.
export JAVA_HOME=/usr/lib/jvm/java-17-openjdk-amd64
export PATH="$JAVA_HOME/bin:$PATH"
QN_JOBS=${QN_JOBS:-$(nproc)}
export QN_JOBS
# Let every clone of the project share one compiler cache (CI builds in a fresh clone on this machine).
export CCACHE_BASEDIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_NOHASHDIR=1
# The test programs compile with a precompiled header, which the compiler cache takes only so.
export CCACHE_SLOPPINESS=pch_defines,time_macros
