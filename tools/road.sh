#!/usr/bin/env bash
# Builds the release build and runs the system's main road end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
. tools/env.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$QN_JOBS"
work=build/release/road-work
rm -rf "$work" && mkdir -p "$work"
build/release/bin/Mainroad "$work"

# The Java side: Vmhost starts the viewer's main class in an application folder whose private runtime
# is the JDK, with both streams kept on the console.
app="$PWD/$work/viewer"
mkdir -p "$app/bin"
cp build/release/bin/Vmhost "$app/bin/Vmhost"
ln -s "$JAVA_HOME" "$app/privatejre"
ln -s "$PWD/build/release/java/QuorinViewer.jar" "$app/QuorinViewer.jar"
code=0
"$app/bin/Vmhost" -err - -out - || code=$?
if [ "$code" -ne 0 ]; then
  echo "Vmhost failed with exit code $code" >&2
  exit 1
fi
echo "Java side: OK"
