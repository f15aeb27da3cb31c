// user_holder_data: the base of the objects a partition holder owns as its user data (the file
// system of the partition and what the operations keep about it). The holder deletes it with
// itself.
#pragma once

class user_holder_data {
public:
    user_holder_data() = default;
    virtual ~user_holder_data() = default;
    user_holder_data(const user_holder_data&) = delete;
    user_holder_data& operator=(const user_holder_data&) = delete;

    // Brings the data up to date before its volume is taken.
    virtual void refresh() {}
    // A copy for another holder; null when the kind keeps nothing to copy.
    [[nodiscard]] virtual user_holder_data* clone() const = 0;
};
