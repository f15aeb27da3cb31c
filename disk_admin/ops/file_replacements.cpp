#include "disk_admin/ops/file_replacements.h"
#include "disk_admin/fs/volume_root.h"

#include <cstring>

#include "common/file/dir.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/volume_locks.h"

using namespace da;

namespace {

constexpr uint64_t kTagRootMissing = 0x4441524550000001ull;
constexpr uint64_t kTagReplaceFailed = 0x4441524550000002ull;
constexpr uint64_t kTagRestoreFailed = 0x4441524550000003ull;
// The name the old copy of a target has while its replacement takes its place.
constexpr char16_t kAsideSuffix[] = u".replaced~";

struct replacement_queue {
    file_replacement* first = nullptr;
    file_replacement* last = nullptr;
    ~replacement_queue() { clear(); }
    void clear() {
        while (first != nullptr) {
            file_replacement* entry = first;
            first = entry->next;
            delete entry;
        }
        last = nullptr;
    }
};

replacement_queue& queue() {
    static replacement_queue instance;
    return instance;
}

void pop_first() {
    replacement_queue& q = queue();
    file_replacement* entry = q.first;
    if (entry == nullptr)
        return;
    q.first = entry->next;
    if (q.first != nullptr)
        q.first->prev = nullptr;
    else
        q.last = nullptr;
    delete entry;
}

// The path relative to the volume's root: without its leading '/'s, so that no directory
// object reads it as a path of the host.
UString relative(const UString& path) {
    size_t start = 0;
    while (start < path.size() && (path[start] == u'/' || path[start] == u'\\'))
        ++start;
    return path.substr(start);
}

void report(uint32_t holder_id, const Common::Error& error) {
    (void)da_report_error(nullptr, holder_id, DAC_APPLY_FILE_REPLACEMENTS, error,
                          da_error_flag::kReportedOnly);
    da_set_last_error(kDaDiskOperationFailed);
}

Common::Error failure_of(file_object& object, uint64_t tag) {
    Common::Error error = object.take_error();
    return error.GetCode() != 0 ? error : Common::Error(tag, file_error::rename);
}

// Puts the replacement in the target's place: the target is moved aside, the replacement
// renamed onto its name, and only then the old copy removed; a failed rename puts the target
// back. False (reported) when the replacement did not take the target's place.
void replace_one(rio_dir& root, const file_replacement& entry) {
    const UString target = relative(entry.target);
    const UString replacement = relative(entry.replacement);
    if (target.empty() || replacement.empty()) {
        report(entry.holder_id, Common::Error(kTagReplaceFailed, file_error::open));
        return;
    }
    const UString aside = target + kAsideSuffix;
    root.clear_error();
    root.remove_file(aside.c_str());  // a leftover of an earlier run
    root.clear_error();
    root.rename(target.c_str(), aside.c_str());
    const bool moved = root.ok();
    root.clear_error();
    root.rename(replacement.c_str(), target.c_str());
    if (!root.ok()) {
        Common::Error error = failure_of(root, kTagReplaceFailed);
        if (moved) {
            root.rename(aside.c_str(), target.c_str());
            if (!root.ok())
                report(entry.holder_id, failure_of(root, kTagRestoreFailed));
        }
        report(entry.holder_id, error);
        return;
    }
    if (moved) {
        root.remove_file(aside.c_str());
        if (!root.ok())
            report(entry.holder_id, failure_of(root, kTagReplaceFailed));
    }
}

}  // namespace

void replacement_queue_command(uint32_t command, const char16_t* text) {
    replacement_queue& q = queue();
    if (command == DAC_QUEUE_FILE_REPLACEMENT_FIRST) {
        auto* entry = new file_replacement;
        entry->target = text != nullptr ? UString(text) : UString();
        entry->holder_id = static_cast<uint32_t>(da_read_value(DAC_SELECT_PARTITION));
        entry->prev = q.last;
        if (q.last != nullptr)
            q.last->next = entry;
        else
            q.first = entry;
        q.last = entry;
        return;
    }
    if (command == DAC_QUEUE_FILE_REPLACEMENT_LAST && q.last != nullptr &&
        q.last->replacement.empty() && text != nullptr)
        q.last->replacement = text;
}

void clear_replacements() {
    queue().clear();
}

uint32_t replacement_count() {
    uint32_t n = 0;
    for (const file_replacement* e = queue().first; e != nullptr; e = e->next)
        ++n;
    return n;
}

const file_replacement* first_replacement() {
    return queue().first;
}

void da_queue_replacement_text(bool replacement, const char16_t* text) {
    const da_operation_state& m = da_operations();
    // Model-only commands are not journaled; the layer frees the text.
    if (m.model_only != 0)
        return;
    if (m.record_level != 0 || m.execute != 0)
        replacement_queue_command(
            replacement ? DAC_QUEUE_FILE_REPLACEMENT_LAST : DAC_QUEUE_FILE_REPLACEMENT_FIRST, text);
}

void da_apply_replacements() {
    da_operation_state& m = da_operations();
    da_computer* local = da_local_computer();
    if (m.model_only == 0 && local != nullptr)
        // Takes the local class-2 volume for the replacements: true without one; a refusal has been
        // put to the user, and the files it holds are then written as the user chose
        (void)lock_class2_volume(*local, true, 2);
    if ((m.record_level == 0 && m.execute == 0) || queue().first == nullptr || local == nullptr)
        return;
    const uint32_t n = replacement_count();
    if (m.record_level != 0) {
        (void)da_add_operation_record(DAC_APPLY_FILE_REPLACEMENTS, nullptr, nullptr, nullptr, n, 0);
        clear_replacements();
        return;
    }
    da_send_message(DAC_APPLY_FILE_REPLACEMENTS);
    std::unique_ptr<rio_dir> root;
    bool first = true;
    uint32_t previous = 0;
    for (uint32_t i = 0; queue().first != nullptr; ++i) {
        const file_replacement& entry = *queue().first;
        da_notify_step_progress(i, n);
        if (first || entry.holder_id != previous) {
            root.reset();
            root.reset(da_open_volume_root(entry.holder_id, 0));
            if (!root)
                report(entry.holder_id, Common::Error(kTagRootMissing, file_error::open));
            first = false;
            previous = entry.holder_id;
        }
        if (root)
            replace_one(*root, entry);
        pop_first();
    }
    root.reset();
    da_notify_step_progress(n, n);
}

uint32_t da_split_volume_path(const char16_t** path, const char16_t** last_separator,
                              uint32_t length) {
    if (last_separator != nullptr)
        *last_separator = nullptr;
    if (path == nullptr || *path == nullptr || length == 0 || (*path)[0] == 0)
        return 0;
    da_computer* local = da_local_computer();
    if (local == nullptr) {
        *path = nullptr;
        return 0;
    }
    const char16_t* text = *path;
    uint32_t result = 0;
    bool answered = false;
    const char16_t* remembered = nullptr;
    for (uint32_t i = length; i-- > 0;) {
        if (text[i] != u'/')
            continue;
        if (last_separator != nullptr && *last_separator == nullptr)
            *last_separator = text + i;
        const UString prefix(text, i);
        const uint32_t number = local->volume_number_of_path(prefix.c_str());
        if (!answered) {
            result = number;
            answered = true;
        } else if (number != result) {
            break;
        }
        remembered = text + i;
    }
    if (remembered != nullptr)
        *path = remembered;
    return result;
}

uint32_t da_queue_file_replacement(const char16_t* replacement, const char16_t* target) {
    if (replacement == nullptr || target == nullptr)
        return 0;
    const char16_t* pt = target;
    const char16_t* pr = replacement;
    const char16_t* lastT = nullptr;
    const char16_t* lastR = nullptr;
    const uint32_t vt = da_split_volume_path(
        &pt, &lastT, static_cast<uint32_t>(std::char_traits<char16_t>::length(target)));
    const uint32_t vr = da_split_volume_path(
        &pr, &lastR, static_cast<uint32_t>(std::char_traits<char16_t>::length(replacement)));
    if ((vt == 0 && vr == 0) || (vt != 0 && vr != 0 && vt != vr) || pt == nullptr || pr == nullptr)
        return 0;
    UString base;
    if (vt == 0 && lastR != nullptr)
        base.assign(pr, static_cast<size_t>(lastR - pr) + 1);
    else if (vr == 0 && lastT != nullptr)
        base.assign(pt, static_cast<size_t>(lastT - pt) + 1);
    const uint32_t volume = vr != 0 ? vr : vt;
    holder* h = find_holder_by_volume_number(da_local_computer(), volume);
    if (h == nullptr)
        return 0;
    (void)da_run_command(DAC_SELECT_PARTITION, h->id());
    const UString targetText = vt != 0 ? UString(pt) : base + pt;
    const UString replacementText = vr != 0 ? UString(pr) : base + pr;
    (void)da_run_command(DAC_QUEUE_FILE_REPLACEMENT_FIRST,
                         reinterpret_cast<uintptr_t>(dup_utf16_text(targetText)));
    (void)da_run_command(DAC_QUEUE_FILE_REPLACEMENT_LAST,
                         reinterpret_cast<uintptr_t>(dup_utf16_text(replacementText)));
    return 1;
}

char16_t* dup_utf16_text(const UString& text) {
    if (text.empty())
        return nullptr;
    auto* copy = static_cast<char16_t*>(da_block_alloc((text.size() + 1) * sizeof(char16_t)));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
    copy[text.size()] = 0;
    return copy;
}
