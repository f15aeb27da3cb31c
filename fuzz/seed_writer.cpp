// Writes seed inputs for the fuzz targets with the program's own writers:
//   seed_writer <seed root>   creates <seed root>/<target>/<seed> files.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/xml/xml_io.h"
#include "common/xml/xml_node.h"
#include "common/xml/xml_write.h"
#include "fdisk/ver2/gpt/gpt_partitions.h"
#include "fdisk/ver2/md/md_array.h"
#include "fdisk/ver2/scheme_constants.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "toolkit/dict/fx_dict.h"
#include "toolkit/dict/fx_string_dict.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/memory_settings.h"
#include "toolkit/testing/number_models.h"
#include "toolkit/testing/stream_objects.h"

namespace {

// Builds every seed in memory, mostly with the program's own serialisers and writers, and passes
// the finished bytes to Write, which alone touches the disk. main stores the seed directory in
// this variable before it calls the groups of seeds, because Write reads it from here. The groups
// share nothing else in this file and do not depend on each other's order. A failure that the code
// detects ends the process with status 1 and leaves the seeds written so far in place.
std::filesystem::path root;

// Mode "wb" truncates, so a rerun replaces seeds of the same name, but files under names no longer
// used stay in the directory.
void Write(const std::string& target, const std::string& name, const void* data, size_t size) {
    std::filesystem::path dir = root / target;
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / name;
    FILE* out = std::fopen(file.c_str(), "wb");
    // The close is tested as well, because buffered bytes may reach the disk only there and a full
    // disk would otherwise go unnoticed.
    if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) {
        std::fprintf(stderr, "seed_writer: cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

void WriteError(const std::string& name, const Common::Error& error) {
    size_t length = 0;
    // Serialize hands over a buffer that this function must release with free, not delete.
    uint8_t* bytes = Common::Error::Serialize(error, length);
    if (bytes == nullptr) {
        std::fprintf(stderr, "seed_writer: cannot serialise %s\n", name.c_str());
        std::exit(1);
    }
    Write("error_record", name, bytes, length);
    std::free(bytes);
}

void ErrorSeeds() {
    WriteError("empty", Common::Error());
    WriteError("plain", Common::Error(0x0123456789ABCDEFull, 0x40002));
    WriteError("narrow", Common::Error(0x1111222233334444ull, 0x4000d, "bad central directory"));
    WriteError("wide",
               Common::Error(0x5555666677778888ull, 0x10001, u"Gr\u00fc\u00dfe \u20ac\u4e2d"));
    WriteError("system", Common::Error::System(2));
    Common::Error chain(0xA05C4C827FD2D8F3ull, 0x10001, "outer");
    Common::Error middle(0x0102030405060708ull, 0x1003E9, u"middle \u00e9");
    // The system cause is set on middle before middle is attached, so the record is complete when
    // chain takes it: outer, then middle, then system error 13.
    middle.SetSystemCause(13);
    chain.SetCause(middle);
    WriteError("chain", chain);
    // A chain read back from the binary form carries its fields as field records; writing it
    // again gives a seed whose records all have fields.
    size_t length = 0;
    // The WriteError call above has already serialised the same object and would have ended the
    // run on a null result.
    uint8_t* bytes = Common::Error::Serialize(chain, length);
    if (bytes != nullptr) {
        Common::Error reread = Common::Error::Deserialize(bytes, length);
        std::free(bytes);
        reread.SetSystemCause(28);
        WriteError("reread", reread);
    }
    // Every field type, as another layer's records would carry them.
    std::string fields("\x01", 1);
    // Low byte first, whatever the host's byte order: 0x11ADB6 becomes B6 AD 11 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            fields.push_back(char(v >> (8 * i)));
    };
    auto u64 = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i)
            fields.push_back(char(v >> (8 * i)));
    };
    // The + 1 takes the terminating zero along, which is what separates one text from the next:
    // "label" adds six bytes.
    auto text = [&](const char* t) { fields.append(t, std::strlen(t) + 1); };
    u32(0x11ADB6);
    u64(0xFEDCBA9876543210ull);
    text("volume \xc3\xa9");
    text("path");
    // A field is a name followed by a value whose first byte is a type letter. 'A' and 'W' are
    // followed by text up to a zero byte, 'N' by eight raw bytes.
    text("A/dev/sda1");
    text("label");
    text("W\xe2\x82\xac \xe4\xb8\xad");
    text("sector");
    // A number cannot go through the text helper, since its bytes may be zero and strlen would
    // stop there. The letter and the value are therefore appended separately.
    fields.push_back('N');
    u64(0x0000000100000002ull);
    // A zero byte where the next field name would begin ends the first record's fields. A second
    // record of the same shape follows: number, tag, message, fields and a closing zero.
    fields.push_back(0);
    u32(0xfff1);
    u64(Common::kSystemErrorTag);
    text("");
    text("code");
    fields.push_back('N');
    u64(5);
    fields.push_back(0);
    Write("error_record", "fields", fields.data(), fields.size());
}

// A document like the resource markup and the shell's saved state: attributes, nested
// elements, texts with spaces, line breaks, markup characters and non-ASCII letters.
XmlRoot SampleDocument() {
    // This local hides the global output path of the same name, so no seed path can be built
    // inside this function.
    XmlRoot root = std::make_unique<XmlNode>("resource");
    root->setAttr("version", 3u);
    root->setAttr("lang", "en");
    auto* name = new XmlNode("string");
    name->setAttr("name", "product_name");
    name->texts[0] = u"Disk \u00c9dition \u20ac";
    root->appendChild(name);
    auto* empty = new XmlNode("string");
    empty->setAttr("name", "storage_dir_name");
    root->appendChild(empty);
    auto* file = new XmlNode("file");
    file->setAttr("href", "images/logo.png");
    // Quotes, an ampersand and angle brackets in one attribute value make the text writer escape
    // each of them.
    file->setAttr("quote", u"say \"hi\" & <go>");
    root->appendChild(file);
    auto* page = new XmlNode("vad:text");
    page->setAttr("id", -12);
    page->texts[0] = u"  leading, two  inner  and trailing  ";
    auto* bold = new XmlNode("b");
    // XML forbids a literal ]]> in character data, so the text form has to escape it.
    bold->texts[0] = u"bold]]>text";
    page->appendChild(bold);
    // texts[0] stands before the first child, and appending a child provides the slot for the text
    // after it. Index 1 may therefore be set only after bold has been appended.
    page->texts[1] = u" line one\nline two\twith tab ";
    auto* br = new XmlNode("br");
    page->appendChild(br);
    // U+0001 is not a legal character in XML 1.0, so this text also exercises how the writers
    // treat such a unit.
    page->texts[2] = u"a < b && c\x01";
    root->appendChild(page);
    root->texts[0] = u" ";
    return root;
}

void WriteXml(const std::string& target, const std::string& name, const XmlRoot& root,
              unsigned flags, size_t skip = 0) {
    StringXmlOutput output;
    XmlWrite(root, output, flags);
    // Output shorter than skip counts as a failure, because the unsigned subtraction below would
    // wrap round to a huge size.
    if (!output.Ok() || output.Text().size() < skip) {
        std::fprintf(stderr, "seed_writer: cannot write %s\n", name.c_str());
        std::exit(1);
    }
    Write(target, name, output.Text().data() + skip, output.Text().size() - skip);
}

void XmlSeeds() {
    XmlRoot sample = SampleDocument();
    WriteXml("xml", "sample_plain.xml", sample, 0);
    WriteXml("xml", "sample_indented.xml", sample, kXmlIndent | kXmlByteOrderMark);
    WriteXml("xml", "sample_bare.xml", sample, kXmlNoDeclaration);
    WriteXml("xml", "sample.bxml", sample, kXmlBinary);
    XmlRoot single = std::make_unique<XmlNode>("a");
    WriteXml("xml", "single.xml", single, kXmlNoDeclaration);
    // The binary reader's input is what follows the marker.
    WriteXml("bxml", "sample", sample, kXmlBinary, 4);
    WriteXml("bxml", "single", single, kXmlBinary, 4);
    XmlRoot deep = std::make_unique<XmlNode>("level");
    XmlNode* at = deep.get();
    for (int i = 0; i < 20; ++i) {
        // i = 0 gives "other", i = 1 "level" and so on, so the names alternate down from the root
        // and no element has a parent of its own name. The result is 21 elements deep.
        auto* child = new XmlNode(i % 2 ? "level" : "other");
        child->setAttr("n", unsigned(i));
        at->appendChild(child);
        // The text goes into the parent's newest slot, behind the child just appended, so this
        // must come after appendChild and before at moves down.
        at->texts.back() = u"after";
        at = child;
    }
    WriteXml("bxml", "deep", deep, kXmlBinary, 4);
    WriteXml("xml", "deep.xml", deep, kXmlIndent);
}

}  // namespace

// A toolkit_stream seed: the flag byte (1: a container at tag 0), then the references saved.
void WriteStream(const std::string& name, const std::vector<const FXObject*>& top,
                 const FXObject* container) {
    FXMemoryStream store(container);
    if (!store.open(nullptr, FXStreamSave)) {
        std::fprintf(stderr, "seed_writer: cannot open a memory stream\n");
        std::exit(1);
    }
    for (const FXObject* object : top) {
        store.saveObject(object);
    }
    // The position is read while the stream still holds its buffer. Only this many bytes are data;
    // the size that takeBuffer reports in space is not used for the seed.
    const uint32_t written = store.position();
    uint8_t* buffer = nullptr;
    uint32_t space = 0;
    store.takeBuffer(buffer, space);
    // The single saveObject calls are not checked, so the result of close decides whether the seed
    // is kept.
    if (!store.close()) {
        std::fprintf(stderr, "seed_writer: cannot save %s\n", name.c_str());
        std::exit(1);
    }
    std::string bytes(1, container != nullptr ? '\x01' : '\x00');
    bytes.append(reinterpret_cast<char*>(buffer), written);
    std::free(buffer);
    Write("toolkit_stream", name, bytes.data(), bytes.size());
}

void ToolkitStreamSeeds() {
    FXObject container;
    std::vector<FXTestNode*> chain;
    for (int i = 0; i < 5; ++i) {
        chain.push_back(new FXTestNode);
        chain.back()->number = i - 2;
        chain.back()->name = u"node";
        if (i > 0) {
            // Each node points to the next, so handing only chain[0] to the stream leads it
            // through all five, numbered -2 to 2.
            chain[i - 1]->first = chain.back();
        }
    }
    WriteStream("chain", {chain[0]}, nullptr);
    auto* a = new FXTestNode;
    auto* b = new FXTestNode;
    auto* leaf = new FXTestLeaf;
    a->name = u"gr\u00FC\u00DFe \U0001F600";
    a->flags = 0x80000001u;
    a->first = b;
    a->second = &container;
    // Closes the loop a, b, a: a stream that did not remember the objects already saved would
    // never finish.
    b->first = a;
    b->second = leaf;
    leaf->value = ~0ull;
    leaf->label = FXString(300, u'x', 300);
    leaf->tip = u"tip";
    // b and leaf are already reachable from a, so their later entries repeat known objects, and
    // the list also holds a null and the container itself.
    WriteStream("cycle_with_container", {a, nullptr, b, &container, leaf}, &container);
    // The same graph entered from b, this time with no container, so a->second is just another
    // object to the stream.
    WriteStream("cycle", {b}, nullptr);
    WriteStream("leaf", {leaf, leaf}, nullptr);
    // The nodes made with new are released here, after the last stream that needs them; chain, a,
    // b and leaf must not be used afterwards.
    ToolkitTesting::FreeStreamObjects();

    // Dictionaries: grown and shrunk arrays with deleted entries, marks and non-ASCII keys, alone
    // and as children of a node.
    FXDict dict;
    for (int i = 0; i < 9; ++i) {
        const std::string key = "key " + std::to_string(i);
        dict.insert(FXString(key.c_str(), ""), nullptr, i % 3 == 0);
    }
    // The key went in as "key 4", so this leaves a deleted entry only if keys compare without
    // regard to case; the same holds for "X" and "x" below.
    dict.remove(FXString(u"KEY 4"));
    dict.insert(FXString(u"Straße €"), nullptr, true);
    FXStringDict texts;
    texts.insert(FXString(u"Width"), u"640");
    texts.replace(FXString(u"Height"), u"480", true);
    texts.insert(FXString(u"X"), u"0");
    texts.remove(FXString(u"x"));
    FXDict cleared;
    cleared.clear();
    auto* holder = new FXTestNode;
    holder->first = &dict;
    holder->second = &texts;
    WriteStream("dict", {&dict}, nullptr);
    WriteStream("dicts_in_a_node", {holder, &cleared, &texts}, nullptr);
    ToolkitTesting::FreeStreamObjects();
}

// toolkit_settings seeds: files the settings store wrote, of random values of every kind.
void ToolkitSettingsSeeds() {
    ToolkitTesting::MemorySettings settings;
    settings.writeStringEntry(FXString(u"Window"), FXString(u"Title"), FXString(u"Main window"));
    settings.writeIntEntry(FXString(u"Window"), FXString(u"Width"), 640);
    settings.writeUnsignedEntry(FXString(u"Window"), FXString(u"Flags"), 0x80000000u);
    // One third has no finite decimal form, so the number of digits written matters.
    settings.writeRealEntry(FXString(u"Window"), FXString(u"Ratio"), 1.0 / 3);
    settings.writeColorEntry(FXString(u"Colors"), FXString(u"Back"), 0xFFC0C0C0u);
    settings.writeColorEntry(FXString(u"Colors"), FXString(u"Fore"), 0xFF000000u);
    settings.writeColorEntry(FXString(u"Colors"), FXString(u"Glass"), 0x80FFFFFFu);
    settings.writeStringEntry(FXString(u"Paths"), FXString(u"C:\\dir/sub.x"),
                              FXString(u"\"q\" \t\\ \u00E9\u0416\x7F\x01"));
    if (!settings.writeFile(FXString(u"settings.ini"))) {
        std::fprintf(stderr, "seed_writer: cannot write the settings seed\n");
        std::exit(1);
    }
    Write("toolkit_settings", "written.ini", settings.output.data(), settings.output.size());
    // The fixed start value makes each run produce the same file.
    uint32_t seed = 1;
    ToolkitTesting::MemorySettings random;
    for (int i = 0; i < 40; ++i) {
        std::u16string value;
        for (int j = 0; j < 12; ++j) {
            // The unsigned arithmetic wraps at 32 bits by design. The first step gives 1015568748;
            // shifted right by 8 that is 3967065, whose remainder by 200 is 65, so the first unit
            // is 66, 'B'. Adding 1 keeps zero out, which would cut the text short at c_str(). Odd
            // positions range up to 0xFFFF and may hold unpaired surrogates.
            seed = seed * 1664525u + 1013904223u;
            value.push_back(static_cast<char16_t>(1 + (seed >> 8) % (j % 2 ? 0xFFFF : 200)));
        }
        const std::string key = "k" + std::to_string(i);
        random.writeStringEntry(FXString(i % 2 ? u"Odd" : u"Even"), FXString(key.c_str(), ""),
                                FXString(value.c_str()));
    }
    if (!random.writeFile(FXString(u"random.ini"))) {
        std::fprintf(stderr, "seed_writer: cannot write the settings seed\n");
        std::exit(1);
    }
    Write("toolkit_settings", "random.ini", random.output.data(), random.output.size());
}

// toolkit_number seeds: the base byte, then the text; the parse tables of the tests in the
// bases that matter, texts for the locale's parse, and one UTF-16 text (base byte 0x7F).
void ToolkitNumberSeeds() {
    // The counter runs on through both loops, so the locale names continue where the based ones
    // stop.
    int index = 0;
    for (const char* text : ToolkitTesting::kBasedParseTexts) {
        for (int base : {0, 10, 16}) {
            // The count constructor is needed for base 0, as a literal holding only a zero byte
            // would add nothing.
            const std::string seed = std::string(1, static_cast<char>(base)) + text;
            Write("toolkit_number", "based_" + std::to_string(index++), seed.data(), seed.size());
        }
    }
    for (const char* text :
         {"1,234", "2.5", "-1e20", "NaN", "1,234,567.875 apples", "\xE2\x88\x9E"}) {
        const std::string seed = std::string(1, '\0') + text;
        Write("toolkit_number", "locale_" + std::to_string(index++), seed.data(), seed.size());
    }
    // The literal is split so that no escape swallows the digit after it: \x7F followed by 1, or
    // \0 followed by 2, would read as one longer escape. The units are low byte first: 31 00, 32
    // 00, AC 20, that is "12€".
    const char utf16[] =
        "\x7F"
        "1\0"
        "2\0"
        "\xAC\x20";
    // sizeof counts past the embedded zeros, where strlen would stop; less the terminator, seven
    // bytes remain.
    Write("toolkit_number", "utf16", utf16, sizeof utf16 - 1);
}

// Tables of 4096-byte sectors, made by the program's own GPT writer, in the input form of the
// gpt target: flags, the sector count and the non-zero 512-byte blocks.
void GptSeed(const std::string& name, const std::vector<uint8_t>& bytes, uint64_t sectors) {
    std::vector<uint8_t> input = {1, static_cast<uint8_t>(sectors),
                                  static_cast<uint8_t>(sectors >> 8),
                                  static_cast<uint8_t>(sectors >> 16)};
    for (size_t block = 0; block * 512 < bytes.size(); ++block) {
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(block * 512);
        // Reads a full 512 bytes from first, so the image size must be a multiple of 512.
        if (std::all_of(first, first + 512, [](uint8_t b) { return b == 0; }))
            continue;
        // The block number takes three bytes, low first, ahead of its 512 bytes of data. Sector 1
        // of a 4096-byte-sector disk starts at block 8, stored as 08 00 00.
        input.push_back(static_cast<uint8_t>(block));
        input.push_back(static_cast<uint8_t>(block >> 8));
        input.push_back(static_cast<uint8_t>(block >> 16));
        input.insert(input.end(), first, first + 512);
    }
    Write("gpt", name, input.data(), input.size());
}

void GptSeeds() {
    constexpr uint64_t kSectors = 512;
    Fdisk::Testing::MemoryDisk disk(kSectors, 4096);
    Fdisk::Gpt::GptPartitions table(disk, 1, 0xFFFFFFFF);
    if (table.Create())
        std::exit(1);
    table.Write();
    GptSeed("ours_4096_empty", disk.Bytes(), kSectors);
    // The arguments are first sector and length: the entries cover 6 to 69, 100 to 299 and 301 to
    // 400, leaving sector 300 free. An entry array of 16384 bytes from sector 2 fills sectors 2 to
    // 5, so 6 is the first free one.
    const Common::Guid efi = table.CreateEntry(6, 64, Fdisk::Gpt::kEfiSystemType, u"EFI system");
    (void)table.CreateEntry(100, 200, Fdisk::Gpt::kBasicDataType, u"Basic data partition");
    (void)table.CreateEntry(301, 100, Fdisk::Gpt::kLdmDataType, u"LDM data");
    table.SetEntryRequired(efi, true);
    // GptSeed takes the disk's bytes, not the table, so changes must be written out first.
    table.Write();
    GptSeed("ours_4096_three", disk.Bytes(), kSectors);
    // Clears sector 1, the primary header, while the entries and the backup stay, so a reader has
    // to turn to the backup header.
    std::fill_n(disk.Bytes().begin() + 4096, 4096, 0);
    GptSeed("ours_4096_primary_zeroed", disk.Bytes(), kSectors);
}

// Arrays made by the program's own Create over two members of 6144 sectors, in the input form
// of the md_superblock target: flags (the versions of both records, bit 7 to make an array
// again), the member size, a number (disk number, and the version of the array made again),
// then the two records, read at the given byte.
constexpr uint64_t kMdUnits = 6144;

void MdSeed(const std::string& name, Fdisk::MD::MDCreateRequest request, uint8_t flags,
            uint8_t number, size_t at) {
    // The request points at both disks; they are declared before the list and so outlive it.
    Fdisk::Testing::MemoryDisk one(kMdUnits), two(kMdUnits);
    request.raidDisks = 2;
    request.uuid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    request.disks = {{{1, 1, 0, kMdUnits, &one}, 0, 0}, {{2, 2, 0, kMdUnits, &two}, 1, 1}};
    Fdisk::MD::MDArrayList list;
    (void)list.CreateArray(request);
    if (list.ProcessMessages())
        std::exit(1);
    // The size is stored less one.
    std::vector<uint8_t> input = {flags, static_cast<uint8_t>(kMdUnits - 1),
                                  static_cast<uint8_t>((kMdUnits - 1) >> 8), number};
    // Both records are cut at the same offset, first one's and then two's; at + kAreaBytes must
    // stay within the 6144 * 512 = 3145728 bytes of a member.
    for (auto* disk : {&one, &two})
        input.insert(input.end(), disk->Bytes().begin() + at,
                     disk->Bytes().begin() + at + Fdisk::MD::kAreaBytes);
    Write("md_superblock", name, input.data(), input.size());
}

void MdSeeds() {
    // The 0.90 format keeps its record near the end of the member, in the last aligned 64 KiB
    // block: sector 6144 - 128 = 6016 here. The factor 512 turns the sector into a byte offset.
    const size_t at90 = Fdisk::MD::MDSuperPlace90Wrapper::Rule(kMdUnits) * 512;
    for (const uint32_t level : {1u, 5u}) {
        Fdisk::MD::MDCreateRequest request;
        request.level = level;
        // A mirror has no parity to rotate, so only level 5 gets a non-zero layout.
        request.layout = level == 5 ? 2 : 0;
        request.chunk = 65536;
        // 0x80 sets only bit 7, which leaves both record versions at 0.
        MdSeed("ours_090_raid" + std::to_string(level), request, 0x80, 1, at90);
    }
    // 1.2 RAID 1: both records at the 1.2 place (version 3), made again as 1.2 (number 0xA0: top
    // bit set, (0xA0 >> 5) % 3 = 2).
    Fdisk::MD::MDCreateRequest request;
    request.major = 1;
    request.minor = 2;
    request.level = 1;
    // 0x8F is bit 7 plus two 2-bit versions of 3. The 1.2 record lies 4 KiB from the start of the
    // member, hence 8 * 512.
    MdSeed("ours_12_raid1", request, 0x8F, 0xA0, 8 * 512);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seed_writer <seed root>\n");
        return 2;
    }
    root = argv[1];
    ErrorSeeds();
    XmlSeeds();
    ToolkitStreamSeeds();
    ToolkitNumberSeeds();
    ToolkitSettingsSeeds();
    GptSeeds();
    MdSeeds();
    return 0;
}
