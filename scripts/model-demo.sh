#!/usr/bin/env bash
# The on-device model backend at work: the engine library's model service
# (kestrel_engine.dll under Wine) on stand-in model files, one prompt each.
# Each run shows the prompt path the backend took and the prompt it built,
# the answer as it was streamed (reasoning hidden) and the answer.
#
#   scripts/model-demo.sh <windows build dir>
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# The backend writes its weight cache beside a model file, so the demo runs
# on fresh copies in the build folder and the source tree stays as it is.
models="$build/model-demo"
rm -rf "$models"
mkdir -p "$models"
cp "$root/tools/model_demo/models/"*.litertlm "$models/"

source "$root/scripts/wine-env.sh"
kestrel_wine_start "$build"
kestrel_on_exit kestrel_wine_stop

# demo <model file> <what the model file holds> <prompt> [<system text>]
demo() {
  echo
  echo "-- $2"
  "$build/wine-run" "$build/kestrel_model_demo.exe" \
    "$(windows_path "$models/$1")" "${@:3}" </dev/null | tr -d '\r'
}

echo "== on-device model backend (kestrel_engine.dll, stand-in runtime)"
chat="a chat template; answers open with a reasoning block, then the answer in the byte-level alphabet"
demo chat_template.litertlm "$chat" "What is the capital of France?" \
  "Answer in one sentence."
demo chat_template.litertlm "$chat" "What is the capital of France? /no_think"
demo affixes.litertlm "prompt affixes; answers open with a reasoning block" \
  "What is the capital of Italy?"
demo plain.litertlm "neither template nor affixes" "Hello there"
