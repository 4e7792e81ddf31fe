#!/bin/sh
# Runs the lock test program as a normal user, which root cannot stand in for: a folder
# the user cannot write is writable to root. Then, for each kind of entry another user can
# put at /tmp/kel-demo-<uid> first (a folder, a symbolic link, a file, a FIFO), runs the
# squatting case with that entry in place. Needs root (to make the users); skips otherwise.
set -eu
program=$1
[ "$(id -u)" -eq 0 ] || { echo "not root: the plain run already is a normal user's"; exit 77; }
command -v setpriv >/dev/null && command -v useradd >/dev/null || { echo "no setpriv/useradd"; exit 77; }

victim=kel-lock-victim
other=kel-lock-other
for user in "$victim" "$other"; do
    id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
done
uid=$(id -u "$victim")
squat=/tmp/kel-demo-$uid

# A copy the users can reach, and a home of the victim's own.
work=$(mktemp -d /tmp/kel-lock-user-XXXXXX)
trap 'rm -rf "$work" "$squat"' EXIT
chmod 0755 "$work"
cp "$program" "$work/instance_lock_tests"
mkdir "$work/home"
chown "$victim:" "$work/home"

as() {
    user=$1
    shift
    setpriv --reuid="$user" --regid="$user" --clear-groups -- env -i PATH=/usr/bin:/bin "$@"
}

rm -rf "$squat"
as "$victim" HOME="$work/home" "$work/instance_lock_tests"

for kind in folder link file fifo; do
    rm -rf "$squat"
    case $kind in
    folder) as "$other" mkdir -m 0777 "$squat" ;;
    link) as "$other" ln -s "$work" "$squat" ;;
    file) as "$other" touch "$squat" ;;
    fifo) as "$other" mkfifo "$squat" ;;
    esac
    as "$victim" HOME="$work/home" KEL_SQUATTED=$kind "$work/instance_lock_tests" \
        --gtest_filter='SquattedTmp.*'
done
