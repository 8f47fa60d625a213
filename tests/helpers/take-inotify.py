#!/usr/bin/env python3
"""Runs a command while every inotify instance of its user is taken, as on a desktop whose programs hold them all.

    tests/helpers/take-inotify.py COMMAND [ARGUMENT...]
    e.g. tests/helpers/take-inotify.py build-test/tests/platform_tests --gtest_filter='FileWatch*'

The kernel counts inotify instances per real user, across every program of that user (fs.inotify.max_user_instances,
128 on Debian). This process opens instances until the kernel refuses one, holds them while COMMAND runs (which
inherits none of them), and ends with COMMAND's status. As root it takes root's, which every other program of root's
then lacks as well; `setpriv --reuid=UID --regid=GID --clear-groups` runs it as another user.
"""
import ctypes
import errno
import os
import resource
import subprocess
import sys

# Far above what a distribution allows a user: beyond it the setting was raised on purpose and taking it all would
# only cost memory.
MOST = 65536

if len(sys.argv) < 2:
    sys.exit(__doc__.strip())
with open("/proc/sys/fs/inotify/max_user_instances") as setting:
    allowed = int(setting.read())
if allowed > MOST:
    sys.exit(f"take-inotify: fs.inotify.max_user_instances is {allowed}: too many to take")
# The process's own descriptor limit must not be what refuses first.
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

libc = ctypes.CDLL(None, use_errno=True)
held = []
while True:
    instance = libc.inotify_init1(os.O_CLOEXEC)
    if instance < 0:
        refused = ctypes.get_errno()
        break
    held.append(instance)
if refused != errno.EMFILE or len(held) >= hard:
    sys.exit(f"take-inotify: stopped after {len(held)} instances by another limit: {os.strerror(refused)}")
print(f"take-inotify: holding {len(held)} inotify instances, the user's last ones (fs.inotify.max_user_instances "
      f"{allowed})", file=sys.stderr)
sys.exit(subprocess.call(sys.argv[1:]))
