# Sourced by scripts/run and scripts/screenshots after $root and $build are
# set: without a data folder of its own (HX_APPDATA_DIR) the program runs on
# the demo data root (made on the first run, reused afterwards; see
# scripts/demo-root), with its documents folder beside it, so nothing is
# written into the real home. Says where the demo data lies and how to log on.
if [ -z "${HX_APPDATA_DIR:-}" ]; then
  demo="${HX_DEMO_DIR:-$build/demo}"
  "$root/scripts/demo-root" "$demo" "$build/bin/hxdemo"
  HX_APPDATA_DIR="$(cd "$demo" && pwd)"
  export HX_APPDATA_DIR
  export HX_REGISTRY_FILE="${HX_REGISTRY_FILE:-$HX_APPDATA_DIR/hx-registry.ini}"
  export HX_DOCUMENTS_DIR="${HX_DOCUMENTS_DIR:-$HX_APPDATA_DIR/documents}"
  demo_data="$HX_APPDATA_DIR/brentix/rideraridir"
  echo "demo data: $demo_data (delete $HX_APPDATA_DIR to make it again)"
  echo "demo logon: operator code $(cat "$demo_data/demo-operator.txt"), no password"
fi
