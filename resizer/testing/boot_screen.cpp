/*
 * Writes a shell script into the sandbox, runs it to boot disk.img under qemu, and picks up the
 * two files the run leaves there: a dump of text memory and the debug port's bytes. The script
 * steers qemu's monitor through a fifo, asking for a new dump every 0.1 seconds or so until the
 * text is found, qemu exits or 300 rounds have passed. Its last command is exit 0, so a text that
 * never appears does not fail the run: the caller must look in the returned BootRun.
 */
#include "resizer/testing/boot_screen.h"

#include <gtest/gtest.h>

#include "resizer/testing/image_tools.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer::Testing {
namespace {

// run.sh TEXT [floppy]: boots disk.img until TEXT is on the screen or the guest ends itself.
const char kRunScript[] = R"sh(
cd "$(dirname "$0")"
trap '' PIPE
rm -f mon debug.txt screen.bin
mkfifo mon
drive="-drive file=disk.img,format=raw,if=ide,index=0 -boot c"
if [ "$2" = floppy ]; then
  drive="-drive file=disk.img,format=raw,if=floppy,index=0 -boot a"
fi
qemu-system-x86_64 -display none -nodefaults -vga std -machine pc,accel=tcg -m 16 \
  $drive -debugcon file:debug.txt \
  -device isa-debug-exit,iobase=0xf4,iosize=4 -monitor stdio < mon > /dev/null 2>&1 &
pid=$!
exec 3> mon
i=0
while [ $i -lt 300 ] && kill -0 $pid 2>/dev/null; do
  echo "pmemsave 0xb8000 4000 screen.bin" >&3 2>/dev/null
  sleep 0.1
  # The whole text: a save taken while it is being printed stops short.
  if [ -f screen.bin ] && tr -d '\000-\037' < screen.bin | grep -a -q -F -- "$1"; then
    break
  fi
  i=$((i + 1))
done
sleep 0.2
echo quit >&3 2>/dev/null
exec 3>&-
wait $pid
exit 0
)sh";

}  // namespace

// disk.img must already lie in the sandbox. The text goes through Quote, so it may hold no single
// quote.
BootRun BootDisk(const TestSupport::Sandbox& box, const std::string& until, bool floppy) {
    box.WriteScript("run.sh", kRunScript);
    std::string out;
    EXPECT_EQ(TestSupport::Shell(TestSupport::ToolCommand("sh " + Quote(box.File("run.sh")) + " " +
                                                          Quote(until) + (floppy ? " floppy" : "")),
                                 &out),
              0)
        << out;
    BootRun boot;
    const std::string screen = box.ReadFile("screen.bin");
    // Each screen cell is a character byte followed by an attribute byte. Keeping the even offsets
    // turns 4000 bytes into 2000 characters, row after row with no line breaks.
    for (size_t i = 0; i < screen.size(); i += 2) {
        boot.screen += screen[i];
    }
    boot.debug = box.ReadFile("debug.txt");
    return boot;
}

}  // namespace resizer::Testing
