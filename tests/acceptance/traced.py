#!/usr/bin/python3
"""What a traced process tree did, read from strace's per-process logs
(strace -ff -y -o PREFIX): the paths it created (opened with O_CREAT, made as
folders, nodes or links, or renamed to) and the programs it ran or tried to.

usage: traced.py created|ran PREFIX CWD
CWD resolves the paths of the calls that take no folder descriptor.
"""
import glob
import os
import re
import sys

# A call: name, arguments, and the result with its path when the result is a
# file descriptor (-y); a failed call's result is -1 and its error.
CALL = re.compile(r'^(\w+)\((.*)\)\s+= (-?\d+)(?:<(.*)>)?')
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')
DIRFD = re.compile(r'(?:AT_FDCWD|\d+)<([^>]*)>')


def unquote(text):
    return text.encode('latin-1', 'backslashreplace').decode('unicode_escape')


def created(call, args, fd_path, cwd):
    """The path a successful call created, or None."""
    if call in ('open', 'openat', 'creat'):
        if call == 'creat' or 'O_CREAT' in args:
            return fd_path
        return None
    names = QUOTED.findall(args)
    if not names:
        return None
    if call in ('mkdir', 'mknod', 'symlink', 'link', 'rename'):
        return os.path.join(cwd, unquote(names[-1]))
    if call in ('mkdirat', 'mknodat', 'symlinkat', 'linkat', 'renameat', 'renameat2'):
        folders = DIRFD.findall(args)
        folder = folders[-1] if folders else cwd
        return os.path.join(folder, unquote(names[-1]))
    return None


def main():
    what, prefix, cwd = sys.argv[1:4]
    found = set()
    for log in glob.glob(glob.escape(prefix) + '.*'):
        with open(log, encoding='latin-1') as lines:
            for line in lines:
                m = CALL.match(line.strip())
                if not m:
                    continue
                call, args, result, fd_path = m.groups()
                if what == 'ran' and call == 'execve':
                    names = QUOTED.findall(args)
                    if names:
                        found.add(unquote(names[0]))
                elif what == 'created' and int(result) >= 0:
                    path = created(call, args, fd_path, cwd)
                    if path:
                        found.add(os.path.normpath(path))
    for path in sorted(found):
        print(path)


if __name__ == '__main__':
    main()
