#!/usr/bin/env bash
# Installs the Python module the way its users do and checks that it imports
# and passes its tests: a fresh virtual environment that sees the system's
# packages, then pip from the project root without build isolation and
# without any package index (nothing is downloaded). The CMake build folder
# build/pip/<interpreter> is kept, so a second run only relinks what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
python=${QORVEX_PYTHON:-/usr/bin/python3}
start=$(date +%s)
venv=$(mktemp -d)
trap 'rm -rf "$venv"' EXIT
"$python" -m venv --system-site-packages "$venv/env"
"$venv/env/bin/pip" install --quiet --no-build-isolation --no-index --no-cache-dir .
# Away from the source tree, so that the installed package is the one imported.
(cd "$venv" && "$venv/env/bin/python3" -c "import qorvex; qorvex.Qorvex(); print('import qorvex:', qorvex.__file__)")
(cd "$venv" && env -u QORVEX_PYTHON_PATH "$venv/env/bin/python3" -m pytest -q -p no:cacheprovider "$OLDPWD/python/tests")
echo "python-install-check: venv, pip install, import and tests in $(( $(date +%s) - start )) s"
