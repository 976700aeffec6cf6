#!/usr/bin/env bash
# The bundle's description against the LV2 schemas, as lv2_validate (Debian lv2-dev, with
# sordi's sord_validate) checks it: no error and no warning.
# Usage: validate.sh BUNDLE
set -euo pipefail
bundle=$1

for tool in lv2_validate sord_validate; do
    if ! command -v "$tool" > /dev/null; then
        echo "$tool is not installed (scripts/setup installs lv2-dev and sordi): skipped"
        exit 77
    fi
done

status=0
output=$(lv2_validate "$bundle"/*.ttl 2>&1) || status=$?
echo "$output"

if [ "$status" -ne 0 ] || ! grep -q "^Found 0 errors" <<< "$output" || grep -qiE "^(error|warning)" <<< "$output"; then
    echo "lv2_validate finds fault with the description of $bundle" >&2
    exit 1
fi
