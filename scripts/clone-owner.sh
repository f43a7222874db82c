# Sourced by scripts/run and scripts/test after $root is set. As root in a
# clone of another user's they would leave a build and data that user cannot
# change or remove: they say so and stop. Run them as the clone's owner
# (scripts/setup installs missing packages through sudo). HX_BUILD_AS_ROOT=1
# builds as root all the same.
if [ "$(id -u)" -eq 0 ] && [ "$(stat -c %u "$root")" -ne 0 ] && [ -z "${HX_BUILD_AS_ROOT:-}" ]; then
  echo "scripts/$(basename "$0"): this clone belongs to $(stat -c %U "$root"); run it as that user, not as root or" \
    "with sudo (missing packages are installed through sudo, which asks for the password)." \
    "HX_BUILD_AS_ROOT=1 builds as root all the same." >&2
  exit 1
fi
