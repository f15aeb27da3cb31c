"""What the guest checks share: qemu's monitor, and pictures compared in the screen's 5-6-5
values."""
import os
import queue
import shutil
import socket
import subprocess
import sys
import threading
import time

# The start of a guest script that runs a program on /dev/fb0: the text console leaves the
# framebuffer to the program, and the kernel's mouse node is awaited.
CONSOLE_PREAMBLE = '''
for c in /sys/class/vtconsole/vtcon*; do
  grep -q 'frame buffer' $c/name && echo 0 > $c/bind
done
n=0; while [ ! -e /dev/input/mice ] && [ $n -lt 50 ]; do sleep 0.1; n=$((n+1)); done
'''


class Monitor:
    def __init__(self, path):
        for _ in range(300):
            try:
                self.s = socket.socket(socket.AF_UNIX)
                self.s.connect(path)
                break
            except OSError:
                time.sleep(0.1)
        else:
            sys.exit(os.path.basename(sys.argv[0]) + ': no monitor')
        self.read()

    def read(self):
        data = b''
        self.s.settimeout(10)
        while not data.endswith(b'(qemu) '):
            data += self.s.recv(4096)
        return data.decode(errors='replace')

    def send(self, command):
        try:
            self.s.sendall(command.encode() + b'\n')
            return self.read()
        except OSError:
            return ''


def rgb_bytes(picture):
    """The picture's pixels as 8-bit red, green and blue bytes, or None when it cannot be read."""
    p = subprocess.run(['convert', picture, '-depth', '8', 'rgb:-'], capture_output=True)
    return p.stdout if p.returncode == 0 and p.stdout else None


def differing_pixels(shot, stand_in, ignore=None):
    """The number of pixels in which the two pictures differ once both are in the screen's own
    5-6-5 values (the screendump widens them by repeating their top bits, the stand-in's
    picture by shifting), or None when one cannot be read or their sizes differ. The masks
    apply to the 8-bit bytes: ImageMagick's own -evaluate works on its 16-bit quantum, where
    they would blank both pictures. The rectangle `ignore` (x, y, w, h) is left out."""
    a, b = rgb_bytes(shot), rgb_bytes(stand_in)
    if a is None or b is None or len(a) != len(b):
        return None
    masks = (248, 252, 248)
    width = picture_width(stand_in) if ignore else 0

    def ignored(i):
        # `ignore` is a rectangle (x, y, w, h) left out of the comparison.
        if not ignore:
            return False
        y, x = divmod(i // 3, width)
        return ignore[0] <= x < ignore[0] + ignore[2] and ignore[1] <= y < ignore[1] + ignore[3]
    return sum(1 for i in range(0, len(a), 3)
               if any((a[i + c] ^ b[i + c]) & masks[c] for c in range(3)) and not ignored(i))


def picture_width(picture):
    """The picture's width in pixels (ImageMagick reads it)."""
    p = subprocess.run(['identify', '-format', '%w', picture], capture_output=True, text=True)
    return int(p.stdout)


def same_pictures(shot, stand_in, what):
    """Whether the screendump and the stand-in's picture agree; prints the finding."""
    differ = differing_pixels(shot, stand_in)
    if differ is None:
        # A guest that ended early leaves no (or a cut) screendump.
        print(f'WRONG: {what}: no picture to compare')
        return False
    ok = differ == 0
    print(f'{"ok" if ok else "WRONG"}: {what} on /dev/fb0 and over the stand-in differ '
          f'in {differ} pixels')
    return ok


def corner(monitor, shot):
    """The colour at the ready mark, from a screendump (ImageMagick reads it)."""
    monitor.send('screendump ' + shot)
    p = subprocess.run(['convert', shot, '-format', '%[fx:int(255*p{1012,8}.r)] '
                        '%[fx:int(255*p{1012,8}.g)] %[fx:int(255*p{1012,8}.b)]', 'info:'],
                       capture_output=True, text=True)
    try:
        return tuple(int(v) for v in p.stdout.split())
    except ValueError:
        return None


def wait_ready(monitor, tmp, guest):
    shot = os.path.join(tmp, 'mark.ppm')
    for _ in range(400):
        if guest.poll() is not None:
            return False
        colour = corner(monitor, shot)
        if colour is not None and colour[0] > 200 and colour[1] < 40 and colour[2] < 40:
            return True
        time.sleep(0.5)
    return False


def launch(command):
    """Starts the guest runner's command; answers the process and the queue that its output
    lines arrive in."""
    guest = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True, bufsize=1)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(l.rstrip('\n')) for l in guest.stdout],
                     daemon=True).start()
    return guest, lines


def drain(guest, lines):
    guest.wait()
    time.sleep(1)
    seen = []
    while not lines.empty():
        seen.append(lines.get())
    return seen


def find_guest(script):
    """The guest runner: LINUX_GUEST when set, else shared/tools/linux-guest in a folder above
    the checkout (a worktree lies one level deeper than the main checkout), else
    /work/shared/tools/linux-guest, else linux-guest on PATH. Without one the script ends with
    one line that says what to set."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    named = os.environ.get('LINUX_GUEST')
    if named:
        if os.access(named, os.X_OK):
            return named
        sys.exit(f'{script}: LINUX_GUEST={named} is not an executable; set LINUX_GUEST to the '
                 'guest runner (linux-guest)')
    places = [os.path.join(root, *['..'] * up, 'shared', 'tools', 'linux-guest')
              for up in (1, 2, 3)]
    places.append('/work/shared/tools/linux-guest')
    for place in places:
        if os.access(place, os.X_OK):
            return os.path.normpath(place)
    found = shutil.which('linux-guest')
    if found:
        return found
    sys.exit(f'{script}: no guest runner found; set LINUX_GUEST=/path/to/linux-guest')


def ensure_built(script, build, targets, preset='release'):
    """Builds the targets in the build folder when one of them is missing, configuring the folder
    with the preset first when it is not yet; ends the script when that fails."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if all(os.path.exists(os.path.join(build, path)) for path in targets.values()):
        return
    steps = []
    if not os.path.exists(os.path.join(build, 'build.ninja')):
        steps.append(['cmake', '--preset', preset, '-B', build])
    jobs = str(min(os.cpu_count() or 1, 6))
    steps.append(['cmake', '--build', build, '-j', jobs, '--target', *targets])
    print(f'{script}: building {" ".join(targets)} in {build}', flush=True)
    for step in steps:
        if subprocess.run(step, cwd=root).returncode != 0:
            sys.exit(f'{script}: `{" ".join(step)}` failed')
