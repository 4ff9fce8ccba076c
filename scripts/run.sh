#!/usr/bin/env bash
# Builds everything, installs the VST3 and LV2 bundles for the current user, and renders a demo
# programme through the installed VST3 with kelvo-render.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=build
scripts/setup.sh "$BUILD_DIR"

ART="$BUILD_DIR/KelvoEQ_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/KELVO EQ.vst3" "$HOME/.lv2/KELVO EQ.lv2"
cp -R "$ART/VST3/KELVO EQ.vst3" "$HOME/.vst3/"
cp -R "$ART/LV2/KELVO EQ.lv2" "$HOME/.lv2/"
echo "Installed VST3: $HOME/.vst3/KELVO EQ.vst3"
echo "Installed LV2:  $HOME/.lv2/KELVO EQ.lv2 ($(grep -o 'https://kelvo[^>]*' "$ART/LV2/KELVO EQ.lv2/manifest.ttl" | head -1))"
echo "Standalone:     $ART/Standalone/KELVO EQ"

DEMO_DIR="$BUILD_DIR/demo"
mkdir -p "$DEMO_DIR"
"$BUILD_DIR/tools/kelvo-demo-signal" "$DEMO_DIR/demo-in.wav"
"$BUILD_DIR/tools/kelvo-render" --plugin "$HOME/.vst3/KELVO EQ.vst3" --preset "Quick Master Polish" --report \
    "$DEMO_DIR/demo-in.wav" "$DEMO_DIR/demo-out.wav"
