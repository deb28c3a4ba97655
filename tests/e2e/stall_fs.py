#!/usr/bin/env python3
# A FUSE file system for the tests of stalled mounts (fusepy over libfuse): one folder
# holding song.txt, a short tablature; statfs, the listing of the folder and every read of
# song.txt can each be made to stall for a given number of seconds. Runs in the foreground
# until it is killed.
import argparse, errno, os, stat, time
try:
    from fusepy import FUSE, FuseOSError, Operations
except ImportError:
    from fuse import FUSE, FuseOSError, Operations

SONG = b"Intro\ne|-----0-----|\nB|---1---1---|\n"

class StallFs(Operations):
    def __init__(self, statfs_stall, readdir_stall, read_stall):
        self.statfs_stall = statfs_stall
        self.readdir_stall = readdir_stall
        self.read_stall = read_stall
        self.now = time.time()

    def getattr(self, path, fh=None):
        base = dict(st_uid=os.getuid(), st_gid=os.getgid(), st_atime=self.now, st_mtime=self.now,
                    st_ctime=self.now)
        if path == "/":
            return dict(base, st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        if path == "/song.txt":
            return dict(base, st_mode=stat.S_IFREG | 0o644, st_nlink=1, st_size=len(SONG))
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        if self.readdir_stall:
            time.sleep(self.readdir_stall)
        return [".", "..", "song.txt"]

    def open(self, path, flags):
        return 0

    def read(self, path, size, offset, fh):
        if self.read_stall:
            time.sleep(self.read_stall)
        return SONG[offset:offset + size]

    def statfs(self, path):
        if self.statfs_stall:
            time.sleep(self.statfs_stall)
        return dict(f_bsize=4096, f_frsize=4096, f_blocks=100, f_bfree=50, f_bavail=50, f_files=10,
                    f_ffree=5, f_favail=5, f_namemax=255)

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mountpoint")
    parser.add_argument("--stall-statfs", type=float, default=0)
    parser.add_argument("--stall-readdir", type=float, default=0)
    parser.add_argument("--stall-read", type=float, default=0)
    args = parser.parse_args()
    FUSE(StallFs(args.stall_statfs, args.stall_readdir, args.stall_read), args.mountpoint, foreground=True, nothreads=False,
         fsname="stallfs", allow_other=False, direct_io=True)

if __name__ == "__main__":
    main()
