# Sourced by the project's scripts: the environment every build and run uses.
export JAVA_HOME=/usr/lib/jvm/java-17-openjdk-amd64
export PATH="$JAVA_HOME/bin:$PATH"
QN_JOBS=${QN_JOBS:-$(nproc)}
export QN_JOBS
