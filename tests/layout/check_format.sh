#!/usr/bin/env bash
# Every C++ file of the tree is formatted as .clang-format says, by clang-format 14 (Debian's
# clang-format-14; other versions format some constructs differently). Prints each file that
# drifts and fails if there is one. Fix with:
#   git ls-files '*.cpp' '*.h' | xargs clang-format-14 -i
#   tests/layout/check_format.sh [source-root]
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root"
tool=$(command -v clang-format-14 || true)
if [ -z "$tool" ]; then
    echo "clang-format-14 is missing (scripts/install-deps.sh installs it)"
    exit 1
fi
status=0
while IFS= read -r -d '' file; do
    if ! "$tool" --dry-run -Werror "$file" >/dev/null 2>&1; then
        echo "$file: differs from .clang-format"
        status=1
    fi
done < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
exit $status
