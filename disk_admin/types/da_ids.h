// The ids of the numeric-id interface by name: the property ids that da_get_value reads
// (DAV_*), the commands that da_set_value runs (DAC_*), and the names the user-interface side
// gives to the ids it uses (DA_*). An id that covers a range of values is a _FIRST/_LAST pair;
// a name over two separate runs of values has a second pair, _2_FIRST/_2_LAST.
//
// The user-interface names and the layer's names differ for some values (DA_SELECT_COMPUTER is
// DAC_SELECT_COMPUTER_BY_IDENTIFIER, DA_CURRENT_COMPUTER is DAC_SELECT_COMPUTER), so each DA_*
// name says which layer names share its value: "get" the property read, "set" the command run.
//
// Several property ids share a value with a command (41 reads the selected computer and selects
// one); a value can also name one thing as a selected-partition property and another as a field
// of a partition-parameters record (DAV_PART_START and DAV_PP_START are both 99).
#pragma once

#include <cstdint>

namespace da {

// ---- Properties (da_get_value) ----

// Fields of a partition-parameters record.
inline constexpr uint32_t DAV_PP_PARAM_26 = 26;
// Setting this value runs DAC_SET_VOLUME_LABEL. The label of an operation being prepared goes
// through a different value, 109 (DAC_OPT_LABEL).
inline constexpr uint32_t DAV_PP_LABEL = 62;
// 97 names a disk id both here and as DAV_PART_DISK_ID, so what a read returns depends on whether
// a record or the selected partition is being read. As a command it is DAC_SET_TARGET_DISK.
inline constexpr uint32_t DAV_PP_DISK_ID = 97;
inline constexpr uint32_t DAV_PP_START = 99;
// The record's value is read at 101, while the prepared operation's is set at 101 and read back at
// 197 (DAV_OP_PARAM_101). This name speaks of sectors and DAC_OPT_CLUSTER_SIZE of a size, so check
// the unit before passing one to the other.
inline constexpr uint32_t DAV_PP_CLUSTER_SECTORS = 101;
inline constexpr uint32_t DAV_PP_RESERVED_SECTORS = 103;
inline constexpr uint32_t DAV_PP_FAT_COUNT = 104;
inline constexpr uint32_t DAV_PP_FS_TYPE = 105;
inline constexpr uint32_t DAV_PP_PARAM_106 = 106;
// Both ends of a pair are inclusive: 111..117 is seven flags and 297..300 four more, so a test for
// an option flag has to check both runs. Going one past the first run would take in 118, which is
// DAV_PART_IS_PRIMARY.
inline constexpr uint32_t DAV_PP_OPTION_FLAG_FIRST = 111;
inline constexpr uint32_t DAV_PP_OPTION_FLAG_LAST = 117;
// This run has no command of the same value: the DAC_* ids end at 178. The first run does, as
// DAC_OPT_OPTION_FIRST to DAC_OPT_OPTION_LAST.
inline constexpr uint32_t DAV_PP_OPTION_FLAG_2_FIRST = 297;
inline constexpr uint32_t DAV_PP_OPTION_FLAG_2_LAST = 300;
inline constexpr uint32_t DAV_PP_ROOT_ENTRIES = 119;
inline constexpr uint32_t DAV_PP_SIZE = 120;
inline constexpr uint32_t DAV_PP_TOTAL_CLUSTERS = 187;
inline constexpr uint32_t DAV_PP_PARAM_188 = 188;
inline constexpr uint32_t DAV_PP_FREE_CLUSTERS = 189;
// Its neighbours belong elsewhere: 191 covers all computers and 193 the selected computer. An id's
// group can't be told from its numeric range, so go by the section it is listed in.
inline constexpr uint32_t DAV_PP_FS_CAPABLE = 192;
inline constexpr uint32_t DAV_PP_PARAM_210 = 210;
inline constexpr uint32_t DAV_PP_PARAM_211 = 211;
inline constexpr uint32_t DAV_PP_PARAM_212 = 212;
inline constexpr uint32_t DAV_PP_FAT_SECTORS = 245;
inline constexpr uint32_t DAV_PP_FAT_BITS = 246;
inline constexpr uint32_t DAV_PP_PARAM_247 = 247;
inline constexpr uint32_t DAV_PP_PARAM_248 = 248;
inline constexpr uint32_t DAV_PP_FREE_SECTORS = 249;
// Three error reads exist side by side: 254 and 255 for a partition-parameters record, 303 and 304
// as global values, and 148 for the interface's last error. They are separate ids and don't stand
// in for one another.
inline constexpr uint32_t DAV_PP_ERROR_CODE = 254;
inline constexpr uint32_t DAV_PP_ERROR_TEXT = 255;
inline constexpr uint32_t DAV_PP_FS_SECTORS = 257;
inline constexpr uint32_t DAV_PP_PARAM_258 = 258;
inline constexpr uint32_t DAV_PP_PARAM_262 = 262;
inline constexpr uint32_t DAV_PP_PARAM_263 = 263;
inline constexpr uint32_t DAV_PP_PARAM_264 = 264;
inline constexpr uint32_t DAV_PP_ANALYSED = 271;
inline constexpr uint32_t DAV_PP_PARAM_279 = 279;
inline constexpr uint32_t DAV_PP_PARAM_282 = 282;
inline constexpr uint32_t DAV_PP_PARAM_283 = 283;
inline constexpr uint32_t DAV_PP_PARAM_305 = 305;
inline constexpr uint32_t DAV_PP_PARAM_306 = 306;
inline constexpr uint32_t DAV_PP_SERIAL = 308;
inline constexpr uint32_t DAV_PP_PARAM_309 = 309;
inline constexpr uint32_t DAV_PP_PARAM_314 = 314;
inline constexpr uint32_t DAV_PP_PARAM_315 = 315;

// Global values (no selection needed).
inline constexpr uint32_t DAV_COMPUTER_ID = 41;
inline constexpr uint32_t DAV_WALK_VOLUME_DISKS = 54;
// Reads at the first value of the command run DAC_MRG_PARAM_FIRST..DAC_MRG_PARAM_LAST, 66..68. The
// other two values, 67 and 68, have no property.
inline constexpr uint32_t DAV_MRG_OPTIONS = 66;
// Shares its value with DAC_SPLIT_PARAM_2_FIRST, the start of the second run of split parameters,
// and not with DAC_SPLIT_PARAM_FIRST, which is 76.
inline constexpr uint32_t DAV_SPLIT_OPTIONS = 79;
// A read here only asks a question, but the same number given to da_set_value is DAC_BACKUP_RUN.
// Mixing up the two calls would start a backup command instead of testing the selection.
inline constexpr uint32_t DAV_BACKUP_ANY_SELECTED = 127;
inline constexpr uint32_t DAV_BACKUP_RECORDED = 129;
inline constexpr uint32_t DAV_BACKUP_OPTION_OBJECT = 130;
inline constexpr uint32_t DAV_BACKUP_OPTION_WORD = 133;
inline constexpr uint32_t DAV_BACKUP_FILE_ACCESS = 134;
inline constexpr uint32_t DAV_STOP_REPLAY = 135;
inline constexpr uint32_t DAV_VERIFY_MODE = 137;
inline constexpr uint32_t DAV_BOOT_ENTRY_PARTITION = 138;
inline constexpr uint32_t DAV_LAST_ERROR = 148;
// The command with this value is named DAC_NO_AUTO_RELEASE, so a search by name finds only one
// side of the pair. Look for 153 when changing either.
inline constexpr uint32_t DAV_NO_AUTO_REPLAY = 153;
inline constexpr uint32_t DAV_RECORD_VIEW_NEW = 154;
inline constexpr uint32_t DAV_RECORD_VIEW = 155;
// The two directions differ in kind: the read tells whether the cursor is valid, and the command
// of the same value, DAC_RECORD_CURSOR, acts on the cursor. The user-interface side uses one name,
// DA_OPLIST_NEXT, for both.
inline constexpr uint32_t DAV_RECORD_CURSOR_VALID = 156;
inline constexpr uint32_t DAV_RECORD_VIEW_TARGET = 157;
inline constexpr uint32_t DAV_HOLDER_COPY_VIEW = 158;
// 160 and 161 are written as DAC_UPDATE_ENABLE and DAC_UPDATE_HOLD. The names describe different
// things in each direction, so don't assume that a value written comes back unchanged.
inline constexpr uint32_t DAV_BUSY = 160;
inline constexpr uint32_t DAV_BUSY_COUNT = 161;
// From 163 to 171 each property has a command of the same value, listed with the state of the
// layer. Two of the nine, 167 and 170, are option indexes and break the DAV_OPT_ naming.
inline constexpr uint32_t DAV_OPT_163 = 163;
inline constexpr uint32_t DAV_OPT_164 = 164;
inline constexpr uint32_t DAV_OPT_165 = 165;
inline constexpr uint32_t DAV_OPT_166 = 166;
inline constexpr uint32_t DAV_OPTION_INDEX = 167;
inline constexpr uint32_t DAV_OPT_168 = 168;
inline constexpr uint32_t DAV_OPT_169 = 169;
inline constexpr uint32_t DAV_OPTION_INDEX_2 = 170;
inline constexpr uint32_t DAV_OPT_171 = 171;
inline constexpr uint32_t DAV_MODEL_ONLY = 175;
// 176 and 177 are matched by DAC_SET_BOOT_STATE_A and DAC_SET_BOOT_STATE_B. The pairing stops
// there: 178 reads a partition's disk scheme code but runs DAC_VOLUME_TYPE_OF_DIRECTORY.
inline constexpr uint32_t DAV_BOOT_STATE_A = 176;
inline constexpr uint32_t DAV_BOOT_STATE_B = 177;
inline constexpr uint32_t DAV_VOLUME_COUNT = 256;
inline constexpr uint32_t DAV_JOURNAL_LENGTH = 261;
// 294..296 describe a record and end right before the second run of option flags, which starts at
// 297.
inline constexpr uint32_t DAV_RECORD_KIND = 294;
inline constexpr uint32_t DAV_RECORD_FLAGS = 295;
inline constexpr uint32_t DAV_RECORD_COUNT = 296;
inline constexpr uint32_t DAV_ERROR_CODE = 303;
inline constexpr uint32_t DAV_ERROR_TEXT = 304;
inline constexpr uint32_t DAV_LOCAL_DISK_ID = 310;
inline constexpr uint32_t DAV_SAVE_DEPTH = 311;

// The selected computer (none selected: last error 0x13).
inline constexpr uint32_t DAV_COMPUTER_IS_ARCHIVE = 6;
// Reading 7 asks whether the selected computer is the local one; setting 7 selects the local
// computer. The 0x13 reported when none is selected is decimal 19, a value da_error_codes.h also
// names kDaNoArchive, so the number alone doesn't tell the two cases apart.
inline constexpr uint32_t DAV_COMPUTER_IS_LOCAL = 7;
// The index and the name have matching commands, DAC_SELECT_ARCHIVE_DISK at 38 and
// DAC_SELECT_ARCHIVE_DISK_BY_NAME at 39, so setting either value changes the selection.
inline constexpr uint32_t DAV_ARCHIVE_DISK_INDEX = 38;
inline constexpr uint32_t DAV_ARCHIVE_DISK_NAME = 39;
// Unrelated to the command of the same value: 42 as a command selects a computer by identifier.
// Handing DA_SELECT_COMPUTER to da_get_value would therefore read this property and select
// nothing.
inline constexpr uint32_t DAV_COMPUTER_DELEGATES_FILE_SYSTEMS = 42;
inline constexpr uint32_t DAV_COMPUTER_IS_EMULATED = 43;
// The path reads 82, 83 and 84 go from computer to disk to partition, and each has a
// select-by-path command of the same value. 174 is the form for whichever selection is the most
// specific.
inline constexpr uint32_t DAV_COMPUTER_PATH = 82;
inline constexpr uint32_t DAV_COMPUTER_ANY = 86;
inline constexpr uint32_t DAV_COMPUTER_VALUE_136 = 136;
// The number in the name doesn't follow the id: 9 is 184, 10 is 185, and 8 comes last at 186. Use
// the names and don't compute an id from the suffix.
inline constexpr uint32_t DAV_ARCHIVE_VALUE_9 = 184;
inline constexpr uint32_t DAV_ARCHIVE_VALUE_10 = 185;
inline constexpr uint32_t DAV_ARCHIVE_VALUE_8 = 186;
inline constexpr uint32_t DAV_COMPUTER_FLAG_13 = 193;
inline constexpr uint32_t DAV_COMPUTER_VALUE_194 = 194;
inline constexpr uint32_t DAV_DISK_COUNT = 243;
inline constexpr uint32_t DAV_COMPUTER_VALUE_252 = 252;
inline constexpr uint32_t DAV_COMPUTER_VALUE_291 = 291;

// The selected disk (none selected: last error 3).
inline constexpr uint32_t DAV_DISK_IS_VIRTUAL = 14;
// As a command, 28 is DAC_CHECK_DISK_FS, so this lock state can't be changed by setting the value
// it is read from.
inline constexpr uint32_t DAV_DISK_NOT_LOCKED = 28;
inline constexpr uint32_t DAV_DISK_BIOS_NUMBER = 50;
// Reads a chain length, while the command with the same value selects a disk by index. The
// neighbouring 50 and 53 do match their commands, which select by BIOS number and by disk number.
inline constexpr uint32_t DAV_DISK_CHAIN_LENGTH = 51;
inline constexpr uint32_t DAV_DISK_VALUE_52 = 52;
inline constexpr uint32_t DAV_DISK_NUMBER = 53;
inline constexpr uint32_t DAV_DISK_TYPE = 63;
inline constexpr uint32_t DAV_DISK_PATH = 83;
inline constexpr uint32_t DAV_DISK_VALUE_128 = 128;
// 140, 141 and 142 are read and set under the same values. The run that follows has holes on the
// property side: 144 and 146 exist only as commands, DAC_TAKE_PARTITION_VOLUMES and
// DAC_SELECT_NEXT_DISK.
inline constexpr uint32_t DAV_DISK_ASSIGNED_BIOS_NUMBER = 140;
inline constexpr uint32_t DAV_DISK_USE_ASSIGNED_BIOS = 141;
inline constexpr uint32_t DAV_DISK_ASSIGNED_BIOS_VISIBLE = 142;
inline constexpr uint32_t DAV_DISK_NO_FREE_HOLDER = 143;
inline constexpr uint32_t DAV_DISK_AUX_FLAG = 145;
inline constexpr uint32_t DAV_DISK_AUX_WORD = 147;
inline constexpr uint32_t DAV_DISK_TABLE_VOLUME_STATE = 151;
// 213 to 242 is an unbroken run of thirty properties of the selected disk. All lie above the
// highest command value, 178, so none can be set under its own number.
inline constexpr uint32_t DAV_DISK_ARCHIVE_INDEX = 213;
inline constexpr uint32_t DAV_DISK_BIOS_DISK_ID = 214;
inline constexpr uint32_t DAV_DISK_BIOS_DISK_TEXT = 215;
inline constexpr uint32_t DAV_DISK_DEVICE_INDEX = 216;
inline constexpr uint32_t DAV_DISK_OWNED_BUFFER_A = 217;
inline constexpr uint32_t DAV_DISK_WORD_A = 218;
inline constexpr uint32_t DAV_DISK_WORD_C = 219;
inline constexpr uint32_t DAV_DISK_INFO_TEXT = 220;
inline constexpr uint32_t DAV_DISK_IN_USE_MARK = 221;
inline constexpr uint32_t DAV_DISK_BIOS_VISIBLE = 222;
inline constexpr uint32_t DAV_DISK_OWNED_BUFFER_B = 223;
inline constexpr uint32_t DAV_DISK_BUS_KIND = 224;
inline constexpr uint32_t DAV_DISK_ADDRESS_MAJOR = 225;
inline constexpr uint32_t DAV_DISK_ADDRESS_MINOR = 226;
inline constexpr uint32_t DAV_DISK_ADDRESS_UNIT = 227;
inline constexpr uint32_t DAV_DISK_GEOMETRY_FROM_BIOS = 228;
inline constexpr uint32_t DAV_DISK_HAS_TABLE = 229;
inline constexpr uint32_t DAV_DISK_BOOT_ENTRY_PRESENT = 230;
inline constexpr uint32_t DAV_DISK_PRESENT = 231;
inline constexpr uint32_t DAV_DISK_MODIFIABLE = 232;
inline constexpr uint32_t DAV_DISK_DISPLAY_NAME = 233;
inline constexpr uint32_t DAV_DISK_TABLE_OBJECT = 234;
inline constexpr uint32_t DAV_DISK_SIGNATURE = 235;
inline constexpr uint32_t DAV_DISK_SIGNATURE_2 = 236;
inline constexpr uint32_t DAV_DISK_GEOMETRY_VALUE = 237;
inline constexpr uint32_t DAV_DISK_ARCHIVE_NAME = 238;
// The user-interface side reads this same id as DA_DISK_SIZE. A last sector counted from 0 is one
// less than the number of sectors: last sector 2047 goes with 2048 sectors. Keep that in mind
// before using the answer as a size.
inline constexpr uint32_t DAV_DISK_LAST_SECTOR = 239;
inline constexpr uint32_t DAV_DISK_BYTES_PER_SECOND = 240;
inline constexpr uint32_t DAV_DISK_NAME_TEXT = 241;
inline constexpr uint32_t DAV_DISK_SCHEME_CODE = 242;
inline constexpr uint32_t DAV_DISK_CYLINDERS = 285;
inline constexpr uint32_t DAV_DISK_MAX_CYLINDER = 286;
// DA_DISK_LAST_HEAD is the same id, and a count and a highest number differ by one: 255 heads go
// with a last head of 254. Settle which one the layer answers before doing geometry arithmetic
// with it.
inline constexpr uint32_t DAV_DISK_HEADS = 287;
inline constexpr uint32_t DAV_DISK_SECTORS_PER_TRACK = 288;
inline constexpr uint32_t DAV_DISK_SECTOR_SIZE = 307;

// The operation being prepared; each is the read side of a command.
inline constexpr uint32_t DAV_OP_FLAG_95 = 95;
// The number in the name is the command and the value is the property: the start is set with 99
// and read back with 196. Likewise 101 goes with 197, 104 with 198, 105 with 199 and 106 with 200.
// Reading 99 itself gives the selected partition's or a record's start, not the prepared one.
inline constexpr uint32_t DAV_OP_PARAM_99 = 196;
inline constexpr uint32_t DAV_OP_PARAM_101 = 197;
inline constexpr uint32_t DAV_OP_PARAM_104 = 198;
inline constexpr uint32_t DAV_OP_PARAM_105 = 199;
inline constexpr uint32_t DAV_OP_PARAM_106 = 200;
// 201..207 holds seven values, as many as the command run 111..117. Changing the length of one run
// without the other would leave options that can be set but not read.
inline constexpr uint32_t DAV_OP_OPTION_FIRST = 201;
inline constexpr uint32_t DAV_OP_OPTION_LAST = 207;
// The read side of DAC_OPT_ROOT_ENTRIES, 119; the size set with 120 follows at 209. The existing
// partition's size stays at 120, so old and wanted sizes can be compared by reading both ids.
inline constexpr uint32_t DAV_OP_ROOT_ENTRIES = 208;
inline constexpr uint32_t DAV_OP_PARAM_120 = 209;
inline constexpr uint32_t DAV_OP_PREPARING = 265;
inline constexpr uint32_t DAV_OP_RESULT_FLAGS = 292;

// Size limits of the operation being prepared (none computed: last error 1).
inline constexpr uint32_t DAV_LIMIT_195 = 195;
// The two ends are not adjacent: the maximum is 253, and 252 between them belongs to the selected
// computer. The user-interface side calls this pair DA_OP_AREA_START and DA_OP_AREA_SIZE, and a
// start with a size is not used like a minimum with a maximum.
inline constexpr uint32_t DAV_LIMIT_FREE_BEFORE_MIN = 250;
inline constexpr uint32_t DAV_LIMIT_FREE_BEFORE_MAX = 253;
inline constexpr uint32_t DAV_LIMIT_FREE_AFTER_MIN = 259;
inline constexpr uint32_t DAV_LIMIT_FREE_AFTER_MAX = 260;
// Last error 1 has two meanings, kDaNoLimits after a read and kDaNoEdit after an operation, so the
// code says which applies only together with the call that set it.
inline constexpr uint32_t DAV_LIMITS_PRESENT = 266;
inline constexpr uint32_t DAV_LIMIT_FREE_BEFORE_VALID = 275;
inline constexpr uint32_t DAV_LIMIT_SIZE_MIN = 289;
inline constexpr uint32_t DAV_LIMIT_SIZE_MAX = 290;

// The selected partition (none selected: last error 7).
inline constexpr uint32_t DAV_PART_ACTIVE = 2;
// Setting 10 opens an edit, since it is DAC_BEGIN_EDIT_FIRST. Its counterpart, DAV_PART_IS_TARGET
// at 107, likewise shares its value with an operation option, DAC_OPT_SECOND_SOURCE_FIRST.
inline constexpr uint32_t DAV_PART_IS_SOURCE = 10;
inline constexpr uint32_t DAV_PART_FLAG = 30;
inline constexpr uint32_t DAV_PART_NUMBER = 48;
// Listed with the partition values although its name says disk. It is the id paired with
// DAC_SELECT_DISK and known as DA_CURRENT_DISK; DAV_PART_DISK_ID is a separate property at 97.
inline constexpr uint32_t DAV_DISK_ID = 49;
inline constexpr uint32_t DAV_PART_HIDE_CODE = 59;
inline constexpr uint32_t DAV_PART_CURSOR = 60;
inline constexpr uint32_t DAV_PART_ID = 61;
inline constexpr uint32_t DAV_PART_LETTER = 64;
inline constexpr uint32_t DAV_PART_IS_TABLE = 73;
inline constexpr uint32_t DAV_PART_PATH = 84;
// The type is set through 87, with DAC_SET_PARTITION_TYPE. The plainer name DAV_PART_TYPE is 93,
// and setting 93 moves a table entry, so the type must not be written back under that number.
inline constexpr uint32_t DAV_PART_TYPE_FOR_OPERATION = 87;
inline constexpr uint32_t DAV_PART_FS_FLAGS = 88;
inline constexpr uint32_t DAV_SECONDARY_VALUE = 89;
inline constexpr uint32_t DAV_PART_VOLUME_STATE = 90;
inline constexpr uint32_t DAV_PART_TYPE = 93;
inline constexpr uint32_t DAV_PART_NO_FS_OBJECT = 96;
inline constexpr uint32_t DAV_PART_DISK_ID = 97;
inline constexpr uint32_t DAV_PART_START = 99;
inline constexpr uint32_t DAV_PART_FS_BYTE_A = 100;
inline constexpr uint32_t DAV_PART_FS_BYTE_B = 102;
inline constexpr uint32_t DAV_PART_IS_TARGET = 107;
inline constexpr uint32_t DAV_PART_FS_OWNER = 109;
inline constexpr uint32_t DAV_PART_FS_WORD = 110;
inline constexpr uint32_t DAV_PART_IS_PRIMARY = 118;
inline constexpr uint32_t DAV_PART_SIZE = 120;
inline constexpr uint32_t DAV_PART_ON_DISK = 121;
inline constexpr uint32_t DAV_PART_TAG = 131;
// Setting 139 runs DAC_REBUILD, which has nothing to do with a volume being free.
// DAV_PART_VOLUME_OPEN_FREE, at 301, is a distinct read.
inline constexpr uint32_t DAV_PART_VOLUME_FREE = 139;
inline constexpr uint32_t DAV_PART_VOLUME_FLAGS = 149;
inline constexpr uint32_t DAV_PART_STORED_LETTER = 152;
inline constexpr uint32_t DAV_PART_ORIGIN_ID = 162;
inline constexpr uint32_t DAV_PART_DISK_SCHEME_CODE = 178;
inline constexpr uint32_t DAV_PART_FS_BYTE_C = 182;
inline constexpr uint32_t DAV_PART_ARCHIVE_VALUE = 183;
inline constexpr uint32_t DAV_PART_PARENT_START = 244;
// Three separate reads: 267 covers either condition, 268 new alone and 269 changed alone. The
// user-interface side knows 267 as DA_SPACE_CAN_CREATE and 268 as DA_SPACE_PREFERRED, so a change
// to either answer also affects code that uses those names.
inline constexpr uint32_t DAV_PART_NEW_OR_CHANGED = 267;
inline constexpr uint32_t DAV_PART_NEW = 268;
inline constexpr uint32_t DAV_PART_CHANGED = 269;
inline constexpr uint32_t DAV_PART_IS_PLAIN = 270;
inline constexpr uint32_t DAV_PART_HAS_FS_SNAPSHOT = 272;
inline constexpr uint32_t DAV_PART_IS_ROOT_TABLE = 273;
inline constexpr uint32_t DAV_PART_IS_VOLUME = 274;
inline constexpr uint32_t DAV_PART_IS_TABLE_2 = 276;
inline constexpr uint32_t DAV_PART_IS_USED = 277;
inline constexpr uint32_t DAV_PART_VOLUME_KIND = 278;
inline constexpr uint32_t DAV_PART_VOLUME_GUID = 280;
inline constexpr uint32_t DAV_PART_SCHEME_VALUE = 281;
inline constexpr uint32_t DAV_PART_SCHEME_NUMBER = 293;
inline constexpr uint32_t DAV_PART_VOLUME_OPEN_FREE = 301;
inline constexpr uint32_t DAV_PART_FLAGS = 312;
inline constexpr uint32_t DAV_PART_FS_BYTE_D = 313;
inline constexpr uint32_t DAV_PART_VOLUME_TEXT = 316;
inline constexpr uint32_t DAV_PART_VOLUME_CLASS_BITS = 317;
inline constexpr uint32_t DAV_PART_VOLUME_FLAG_39 = 318;
inline constexpr uint32_t DAV_PART_EXTENT_COUNT = 319;
inline constexpr uint32_t DAV_PART_EXTENTS = 320;
inline constexpr uint32_t DAV_PART_LABEL_TEXT = 321;
// The high part has the lower id. If each part is 32 bits wide, high 1 and low 5 make 0x100000005;
// swapping the two ids would give a very different count.
inline constexpr uint32_t DAV_PART_WRITE_COUNT_HIGH = 322;
inline constexpr uint32_t DAV_PART_WRITE_COUNT_LOW = 323;

// Values of the most specific selection and of all computers.
inline constexpr uint32_t DAV_SELECTION_PATH = 174;
inline constexpr uint32_t DAV_ANY_COMPUTER_CHANGED = 191;

// ---- Commands (da_set_value) ----

// Selection of computer, disk, partition and archive disk.
inline constexpr uint32_t DAC_SELECT_NEXT_ARCHIVE_COMPUTER = 6;
inline constexpr uint32_t DAC_SELECT_LOCAL_COMPUTER = 7;
inline constexpr uint32_t DAC_SELECT_COMPUTER = 41;
inline constexpr uint32_t DAC_SELECT_COMPUTER_BY_IDENTIFIER = 42;
inline constexpr uint32_t DAC_SELECT_COMPUTER_2 = 43;
inline constexpr uint32_t DAC_ADD_LOCAL_COMPUTER = 20;
inline constexpr uint32_t DAC_ADD_COMPUTER_70 = 70;
inline constexpr uint32_t DAC_ADD_REGISTERED_COMPUTER = 71;
inline constexpr uint32_t DAC_ADD_EMULATED_COMPUTER = 72;
inline constexpr uint32_t DAC_REMOVE_COMPUTER = 27;
inline constexpr uint32_t DAC_SELECT_DISK = 49;
inline constexpr uint32_t DAC_SELECT_DISK_BY_BIOS = 50;
// The user-interface name DA_DISK_BY_NUMBER has this value, 51, and not the 53 of
// DAC_SELECT_DISK_BY_NUMBER. Replacing one by the other because the names look alike would change
// how the argument is looked up.
inline constexpr uint32_t DAC_SELECT_DISK_BY_INDEX = 51;
inline constexpr uint32_t DAC_SELECT_DISK_BY_NUMBER = 53;
// First and next form a walk over the disks, though their values, 14 and 146, are far apart. Read
// as a property, 14 is DAV_DISK_IS_VIRTUAL, while 146 has no property.
inline constexpr uint32_t DAC_SELECT_FIRST_DISK = 14;
inline constexpr uint32_t DAC_SELECT_NEXT_DISK = 146;
inline constexpr uint32_t DAC_SELECT_PARTITION_BY_INDEX = 58;
inline constexpr uint32_t DAC_SELECT_PARTITION_BY_NUMBER = 48;
inline constexpr uint32_t DAC_SELECT_PARTITION = 61;
inline constexpr uint32_t DAC_SELECT_PARTITION_CURSOR = 60;
// The four ways to step to the next partition differ in scope. DA_NEXT_SPACE stands for 33, the
// second any-disk form, and not for 18. None of the four values is also a property.
inline constexpr uint32_t DAC_NEXT_PARTITION = 17;
inline constexpr uint32_t DAC_NEXT_PARTITION_ANY_DISK = 18;
inline constexpr uint32_t DAC_NEXT_PARTITION_IN_TABLE = 19;
inline constexpr uint32_t DAC_NEXT_PARTITION_ANY_DISK_2 = 33;
inline constexpr uint32_t DAC_SELECT_PARTITION_OF_DIRECTORY = 57;
inline constexpr uint32_t DAC_SELECT_TABLE_ENTRY = 85;
inline constexpr uint32_t DAC_SELECT_COMPUTER_BY_PATH = 82;
inline constexpr uint32_t DAC_SELECT_DISK_BY_PATH = 83;
inline constexpr uint32_t DAC_SELECT_PARTITION_BY_PATH = 84;
inline constexpr uint32_t DAC_SELECT_BY_PATH = 174;
inline constexpr uint32_t DAC_SELECT_NEXT_ARCHIVE_DISK = 4;
inline constexpr uint32_t DAC_SELECT_ARCHIVE_DISK = 38;
inline constexpr uint32_t DAC_SELECT_ARCHIVE_DISK_BY_NAME = 39;
inline constexpr uint32_t DAC_SET_ARCHIVE_DISK_VALUE = 125;

// Operations on the selected partition (none selected: last error 7).
inline constexpr uint32_t DAC_SET_ACTIVE = 2;
// 13 has no property under the same value, and neither does DAC_WIPE at 91.
inline constexpr uint32_t DAC_DELETE_PARTITION = 13;
inline constexpr uint32_t DAC_SET_HIDDEN = 59;
inline constexpr uint32_t DAC_SET_DRIVE_LETTER = 64;
inline constexpr uint32_t DAC_SET_VOLUME_LABEL = 62;
inline constexpr uint32_t DAC_SET_PARTITION_TYPE = 87;
inline constexpr uint32_t DAC_MOVE_TABLE_ENTRY = 93;
inline constexpr uint32_t DAC_UI_OPERATION = 89;
inline constexpr uint32_t DAC_WIPE = 91;
// The run 10..12 is three commands. The user-interface side names only its ends, DA_OP_BEGIN_COPY
// for 10 and DA_OP_BEGIN_CREATE for 12; its DA_OP_BEGIN_RESIZE is 8, DAC_BEGIN_FS_EDIT. An edit
// has to be open before an operation that needs one, or the last error is 1.
inline constexpr uint32_t DAC_BEGIN_EDIT_FIRST = 10;
inline constexpr uint32_t DAC_BEGIN_EDIT_LAST = 12;
inline constexpr uint32_t DAC_BEGIN_FS_EDIT = 8;
inline constexpr uint32_t DAC_BEGIN_FS_EDIT_RESET = 9;
inline constexpr uint32_t DAC_END_EDIT = 16;
inline constexpr uint32_t DAC_REFRESH_FS_INFO = 26;
inline constexpr uint32_t DAC_RESCAN_PARTITION_FS = 29;
inline constexpr uint32_t DAC_MARK_PARTITION_CHANGED = 30;
inline constexpr uint32_t DAC_RESET_FS_STATE = 32;
inline constexpr uint32_t DAC_SET_FS_FLAGS = 88;
inline constexpr uint32_t DAC_SET_VOLUME_MODE = 90;
inline constexpr uint32_t DAC_SET_HOLDER_VALUE_131 = 131;
inline constexpr uint32_t DAC_TAKE_VOLUME = 149;
inline constexpr uint32_t DAC_HOLDER_SET_152 = 152;
inline constexpr uint32_t DAC_HOLDER_SET_162 = 162;
// Start comes before the parameters: with no merge or split set up, the last error is 6, which
// also stands for an unknown id. The merge parameters follow directly at 66..68.
inline constexpr uint32_t DAC_START_MRG = 65;
inline constexpr uint32_t DAC_START_SPLIT = 78;
inline constexpr uint32_t DAC_MRG_PARAM_FIRST = 66;
inline constexpr uint32_t DAC_MRG_PARAM_LAST = 68;
// The split parameters surround their start command: 76..77, then DAC_START_SPLIT at 78, then
// 79..81. A single range test over 76..81 would treat the start as a parameter.
inline constexpr uint32_t DAC_SPLIT_PARAM_FIRST = 76;
inline constexpr uint32_t DAC_SPLIT_PARAM_LAST = 77;
inline constexpr uint32_t DAC_SPLIT_PARAM_2_FIRST = 79;
inline constexpr uint32_t DAC_SPLIT_PARAM_2_LAST = 81;

// Operations on the selected disk (none selected: last error 3).
inline constexpr uint32_t DAC_CHECK_DISK_FS = 28;
inline constexpr uint32_t DAC_SET_DISK_ATTRIBUTE = 63;
inline constexpr uint32_t DAC_SET_DISK_VALUE_52 = 52;
inline constexpr uint32_t DAC_SET_DISK_VALUE_128 = 128;
inline constexpr uint32_t DAC_SET_ASSIGNED_BIOS = 140;
inline constexpr uint32_t DAC_USE_ASSIGNED_BIOS = 141;
inline constexpr uint32_t DAC_SET_ASSIGNED_VALID = 142;
// Volumes can be taken at four scopes: all of a disk's here, a partition's at 144, the selected
// partition's at 149 and the disk table's at 151. The read at 143 is DAV_DISK_NO_FREE_HOLDER.
inline constexpr uint32_t DAC_TAKE_DISK_VOLUMES = 143;
inline constexpr uint32_t DAC_TAKE_PARTITION_VOLUMES = 144;
inline constexpr uint32_t DAC_SET_DISK_FLAG_145 = 145;
inline constexpr uint32_t DAC_SET_DISK_VALUE_147 = 147;
inline constexpr uint32_t DAC_TAKE_DISK_TABLE_VOLUME = 151;
inline constexpr uint32_t DAC_COPY_DISK = 44;
inline constexpr uint32_t DAC_TAKE_DISK_GEOMETRY = 45;
inline constexpr uint32_t DAC_COPY_MBR = 46;
inline constexpr uint32_t DAC_COPY_BOOT_CODE = 47;
// The target disk is listed with the disk commands, yet it belongs with DAC_OPT_TARGET_PARTITION,
// 98, among the options of an operation. DA_OP_TARGET_DISK is the same value.
inline constexpr uint32_t DAC_SET_TARGET_DISK = 97;

// Options of the operation being prepared.
inline constexpr uint32_t DAC_OPT_USE_SOURCE = 95;
inline constexpr uint32_t DAC_OPT_CLUSTER_CONVERT = 96;
inline constexpr uint32_t DAC_OPT_TARGET_PARTITION = 98;
inline constexpr uint32_t DAC_OPT_START = 99;
inline constexpr uint32_t DAC_OPT_FLAG_100 = 100;
inline constexpr uint32_t DAC_OPT_CLUSTER_SIZE = 101;
inline constexpr uint32_t DAC_OPT_64K_CLUSTERS = 102;
inline constexpr uint32_t DAC_OPT_RESERVED_SECTORS = 103;
inline constexpr uint32_t DAC_OPT_FAT_COUNT = 104;
inline constexpr uint32_t DAC_OPT_FS_TYPE = 105;
inline constexpr uint32_t DAC_OPT_BYTES_PER_INODE = 106;
inline constexpr uint32_t DAC_OPT_SECOND_SOURCE_FIRST = 107;
inline constexpr uint32_t DAC_OPT_SECOND_SOURCE_LAST = 108;
inline constexpr uint32_t DAC_OPT_LABEL = 109;
inline constexpr uint32_t DAC_OPT_FLAG_110 = 110;
inline constexpr uint32_t DAC_OPT_OPTION_FIRST = 111;
inline constexpr uint32_t DAC_OPT_OPTION_LAST = 117;
// Sits directly after the inclusive option run 111..117, so an upper bound of 118 in a range test
// would swallow it.
inline constexpr uint32_t DAC_OPT_PRIMARY = 118;
inline constexpr uint32_t DAC_OPT_ROOT_ENTRIES = 119;
inline constexpr uint32_t DAC_OPT_SIZE = 120;
inline constexpr uint32_t DAC_OPT_121 = 121;

// Operation manager and runs.
inline constexpr uint32_t DAC_RUN_ARCHIVE = 3;
inline constexpr uint32_t DAC_RUN_ARCHIVE_NOW = 23;
inline constexpr uint32_t DAC_CLEAR_CHANGE_MARKS = 5;
inline constexpr uint32_t DAC_APPLY_FILE_REPLACEMENTS = 15;
inline constexpr uint32_t DAC_REREAD_TABLES = 21;
inline constexpr uint32_t DAC_BACKUP_RESET = 24;
// The widest of three related commands: 29 rescans one partition's file system, 28 checks those of
// the selected disk, and 25 covers all.
inline constexpr uint32_t DAC_RESCAN_ALL_FS = 25;
inline constexpr uint32_t DAC_CLEAR_DISK = 40;
inline constexpr uint32_t DAC_QUEUE_FILE_REPLACEMENT_FIRST = 55;
inline constexpr uint32_t DAC_QUEUE_FILE_REPLACEMENT_LAST = 56;
// The backup commands are not a closed range. Between 126 and 134, 128 sets a value of the
// selected disk and 131 one of the partition's holder, so dispatch on single values here.
inline constexpr uint32_t DAC_BACKUP_SET_MSG_ID = 126;
inline constexpr uint32_t DAC_BACKUP_RUN = 127;
inline constexpr uint32_t DAC_BACKUP_RECORD = 129;
inline constexpr uint32_t DAC_BACKUP_SET_OPTION_OBJECT = 130;
inline constexpr uint32_t DAC_BACKUP_SET_TARGET = 132;
inline constexpr uint32_t DAC_BACKUP_SET_OPTION_WORD = 133;
inline constexpr uint32_t DAC_BACKUP_SET_FILE_ACCESS = 134;
inline constexpr uint32_t DAC_SET_PROGRESS_TOTAL = 159;
inline constexpr uint32_t DAC_VOLUME_TYPE_OF_DIRECTORY = 178;

// State of the layer.
inline constexpr uint32_t DAC_APPLY_RECORDED = 31;
inline constexpr uint32_t DAC_RECORDING = 173;
inline constexpr uint32_t DAC_SAVE_FRAME = 34;
// Restore, 74, undoes the later value, save, 75; the user-interface names are DA_POP and DA_PUSH.
// Saves and restores must balance: last error 14 is kDaSaveStackEmpty, and DAV_SAVE_DEPTH reads
// the depth. DAC_SAVE_FRAME at 34 is a separate command.
inline constexpr uint32_t DAC_RESTORE = 74;
inline constexpr uint32_t DAC_SAVE = 75;
inline constexpr uint32_t DAC_WALK_VOLUME_DISKS = 54;
// Known to the user-interface side as DA_JOURNAL_MARK, so a command named as doing nothing still
// has users and its value must stay reserved.
inline constexpr uint32_t DAC_NOP = 69;
inline constexpr uint32_t DAC_SET_COMPUTER_VOLUME_MODE = 86;
inline constexpr uint32_t DAC_STOP = 135;
inline constexpr uint32_t DAC_SET_COMPUTER_VALUE = 136;
inline constexpr uint32_t DAC_VERIFY_MODE = 137;
inline constexpr uint32_t DAC_REBUILD = 139;
// The last error can be written as well as read under 148; kDaNoError, 0, is the value that stands
// for no error.
inline constexpr uint32_t DAC_SET_LAST_ERROR = 148;
inline constexpr uint32_t DAC_LOCAL_VOLUME = 150;
inline constexpr uint32_t DAC_NO_AUTO_RELEASE = 153;
inline constexpr uint32_t DAC_RECORD_VIEW_NEW = 154;
inline constexpr uint32_t DAC_RECORD_VIEW = 155;
inline constexpr uint32_t DAC_RECORD_CURSOR = 156;
inline constexpr uint32_t DAC_RECORD_VIEW_TARGET = 157;
inline constexpr uint32_t DAC_HOLDER_COPY_VIEW = 158;
inline constexpr uint32_t DAC_UPDATE_ENABLE = 160;
inline constexpr uint32_t DAC_UPDATE_HOLD = 161;
// These share the DAC_OPT_ prefix with the options of an operation being prepared, 95..121, but
// they are state of the layer. Tell them apart by value and not by prefix.
inline constexpr uint32_t DAC_OPT_163 = 163;
inline constexpr uint32_t DAC_OPT_164 = 164;
inline constexpr uint32_t DAC_OPT_165 = 165;
inline constexpr uint32_t DAC_OPT_166 = 166;
inline constexpr uint32_t DAC_SET_OPTION_INDEX = 167;
inline constexpr uint32_t DAC_OPT_168 = 168;
inline constexpr uint32_t DAC_OPT_169 = 169;
inline constexpr uint32_t DAC_SET_OPTION_INDEX_2 = 170;
inline constexpr uint32_t DAC_OPT_171 = 171;
inline constexpr uint32_t DAC_MODEL_ONLY = 175;
inline constexpr uint32_t DAC_SET_BOOT_STATE_A = 176;
inline constexpr uint32_t DAC_SET_BOOT_STATE_B = 177;

// ---- Names of the user-interface side ----

// get: DAV_PART_ACTIVE
inline constexpr uint32_t DA_SPACE_FLAG = 2;
// get: DAV_COMPUTER_IS_ARCHIVE
inline constexpr uint32_t DA_COMPUTER_IS_ARCHIVE = 6;
// set: DAC_SELECT_LOCAL_COMPUTER
inline constexpr uint32_t DA_SELECT_LOCAL_COMPUTER = 7;
// set: DAC_BEGIN_FS_EDIT
inline constexpr uint32_t DA_OP_BEGIN_RESIZE = 8;
// set: DAC_BEGIN_EDIT_FIRST..DAC_BEGIN_EDIT_LAST
inline constexpr uint32_t DA_OP_BEGIN_COPY = 10;
// set: DAC_BEGIN_EDIT_FIRST..DAC_BEGIN_EDIT_LAST
inline constexpr uint32_t DA_OP_BEGIN_CREATE = 12;
// get: DAV_DISK_IS_VIRTUAL
inline constexpr uint32_t DA_SPACE_FS_TYPE = 14;
// set: DAC_END_EDIT
inline constexpr uint32_t DA_OP_END = 16;
// set: DAC_ADD_LOCAL_COMPUTER
inline constexpr uint32_t DA_SCAN_LOCAL_COMPUTER = 20;
// set: DAC_REMOVE_COMPUTER
inline constexpr uint32_t DA_CLOSE_COMPUTER = 27;
// set: DAC_CHECK_DISK_FS
inline constexpr uint32_t DA_DISK_REFRESH_FS = 28;
// set: DAC_NEXT_PARTITION_ANY_DISK_2
inline constexpr uint32_t DA_NEXT_SPACE = 33;
// set: DAC_CLEAR_DISK
inline constexpr uint32_t DA_DISK_CLEAR = 40;
// get: DAV_COMPUTER_ID; set: DAC_SELECT_COMPUTER
inline constexpr uint32_t DA_CURRENT_COMPUTER = 41;
// set: DAC_SELECT_COMPUTER_BY_IDENTIFIER
inline constexpr uint32_t DA_SELECT_COMPUTER = 42;
// set: DAC_TAKE_DISK_GEOMETRY
inline constexpr uint32_t DA_DISK_TAKE_GEOMETRY = 45;
// set: DAC_COPY_MBR
inline constexpr uint32_t DA_DISK_COPY_BOOT_AREA = 46;
// get: DAV_PART_NUMBER
inline constexpr uint32_t DA_SPACE_NUMBER = 48;
// get: DAV_DISK_ID; set: DAC_SELECT_DISK
inline constexpr uint32_t DA_CURRENT_DISK = 49;
// set: DAC_SELECT_DISK_BY_INDEX
inline constexpr uint32_t DA_DISK_BY_NUMBER = 51;
// get: DAV_PART_CURSOR; set: DAC_SELECT_PARTITION_CURSOR
inline constexpr uint32_t DA_CURRENT_SPACE = 60;
// get: DAV_PART_ID; set: DAC_SELECT_PARTITION
inline constexpr uint32_t DA_CURRENT_PARTITION_ID = 61;
// set: DAC_SET_VOLUME_LABEL
inline constexpr uint32_t DA_OP_LABEL = 62;
// set: DAC_NOP
inline constexpr uint32_t DA_JOURNAL_MARK = 69;
// set: DAC_ADD_REGISTERED_COMPUTER
inline constexpr uint32_t DA_CONNECT_COMPUTER = 71;
// set: DAC_RESTORE
inline constexpr uint32_t DA_POP = 74;
// set: DAC_SAVE
inline constexpr uint32_t DA_PUSH = 75;
// get: DAV_PART_TYPE_FOR_OPERATION
inline constexpr uint32_t DA_SPACE_TYPE_BYTE = 87;
// get: DAV_PART_FS_FLAGS; set: DAC_SET_FS_FLAGS
inline constexpr uint32_t DA_SPACE_SOURCE_TAG = 88;
// set: DAC_OPT_USE_SOURCE
inline constexpr uint32_t DA_OP_INHERIT_SOURCE = 95;
// set: DAC_SET_TARGET_DISK
inline constexpr uint32_t DA_OP_TARGET_DISK = 97;
// get: DAV_PART_START; set: DAC_OPT_START
inline constexpr uint32_t DA_OP_START = 99;
// get: DAV_PP_FS_TYPE; set: DAC_OPT_FS_TYPE
inline constexpr uint32_t DA_OP_FS_TYPE = 105;
// get: DAV_PART_IS_PRIMARY; set: DAC_OPT_PRIMARY
inline constexpr uint32_t DA_OP_PRIMARY = 118;
// get: DAV_PART_SIZE; set: DAC_OPT_SIZE
inline constexpr uint32_t DA_OP_SIZE = 120;
// get: DAV_STOP_REPLAY; set: DAC_STOP
inline constexpr uint32_t DA_CANCEL_REQUEST = 135;
// get: DAV_COMPUTER_VALUE_136
inline constexpr uint32_t DA_NAMING_SCHEME = 136;
// set: DAC_TAKE_DISK_VOLUMES
inline constexpr uint32_t DA_DISK_LOCK = 143;
// set: DAC_SELECT_NEXT_DISK
inline constexpr uint32_t DA_NEXT_DISK = 146;
// get: DAV_LAST_ERROR
inline constexpr uint32_t DA_LAST_ERROR = 148;
// set: DAC_RECORD_VIEW
inline constexpr uint32_t DA_OPLIST_MODE = 155;
// get: DAV_RECORD_CURSOR_VALID; set: DAC_RECORD_CURSOR
inline constexpr uint32_t DA_OPLIST_NEXT = 156;
// set: DAC_UPDATE_ENABLE
inline constexpr uint32_t DA_NOTIFY = 160;
// set: DAC_UPDATE_HOLD
inline constexpr uint32_t DA_NOTIFY_HOLD = 161;
// set: DAC_OPT_166
inline constexpr uint32_t DA_WALK_DISK = 166;
// get: DAV_MODEL_ONLY; set: DAC_MODEL_ONLY
inline constexpr uint32_t DA_NO_JOURNAL = 175;
// get: DAV_OP_PARAM_99
inline constexpr uint32_t DA_OP_START_WANTED = 196;
// get: DAV_DISK_LAST_SECTOR
inline constexpr uint32_t DA_DISK_SIZE = 239;
// get: DAV_DISK_SCHEME_CODE
inline constexpr uint32_t DA_DISK_SPECIAL_TYPE = 242;
// get: DAV_DISK_COUNT
inline constexpr uint32_t DA_DISK_COUNT = 243;
// get: DAV_LIMIT_FREE_BEFORE_MIN
inline constexpr uint32_t DA_OP_AREA_START = 250;
// get: DAV_LIMIT_FREE_BEFORE_MAX
inline constexpr uint32_t DA_OP_AREA_SIZE = 253;
// get: DAV_PP_ERROR_CODE
inline constexpr uint32_t DA_SPACE_FS_ERROR = 254;
// get: DAV_LIMIT_FREE_AFTER_MIN
inline constexpr uint32_t DA_OP_FIT_START = 259;
// get: DAV_LIMIT_FREE_AFTER_MAX
inline constexpr uint32_t DA_OP_FIT_SIZE = 260;
// get: DAV_LIMITS_PRESENT
inline constexpr uint32_t DA_OP_VALID = 266;
// get: DAV_PART_NEW_OR_CHANGED
inline constexpr uint32_t DA_SPACE_CAN_CREATE = 267;
// get: DAV_PART_NEW
inline constexpr uint32_t DA_SPACE_PREFERRED = 268;
// get: DAV_PART_IS_PLAIN
inline constexpr uint32_t DA_SPACE_IS_FREE = 270;
// get: DAV_PART_IS_VOLUME
inline constexpr uint32_t DA_SPACE_IS_PARTITION = 274;
// get: DAV_LIMIT_FREE_BEFORE_VALID
inline constexpr uint32_t DA_OP_KIND_FIXED = 275;
// get: DAV_DISK_HEADS
inline constexpr uint32_t DA_DISK_LAST_HEAD = 287;
// get: DAV_DISK_SECTORS_PER_TRACK
inline constexpr uint32_t DA_DISK_SECTORS_PER_TRACK = 288;
// The smallest and the largest size the operation allows, as the layer answers them.
// get: DAV_LIMIT_SIZE_MIN
inline constexpr uint32_t DA_OP_MIN_SIZE = 289;
// get: DAV_LIMIT_SIZE_MAX
inline constexpr uint32_t DA_OP_MAX_SIZE = 290;
// get: DAV_COMPUTER_VALUE_291
inline constexpr uint32_t DA_RESTART_NEEDED = 291;
// get: DAV_PART_SCHEME_NUMBER
inline constexpr uint32_t DA_OP_ERROR_DETAIL = 293;
// get: DAV_DISK_SECTOR_SIZE
inline constexpr uint32_t DA_DISK_SECTOR_SIZE = 307;

}  // namespace da
