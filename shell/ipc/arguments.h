#pragma once

// Reading a command's arguments into a record that declares its keys:
//
//   struct RidArguments {
//       ResourceId rid = 0;
//       static constexpr auto fields() { return std::tuple{field("rid", &RidArguments::rid)}; }
//   };
//
// A member of type std::optional<T> is an optional key: left out or null,
// it holds no value.  A member declared with `defaulted` keeps its initial
// value when its key is left out or null.  Every other member is a required
// key.  A member whose type is itself such a record is read from a nested
// object, with the nested keys named in its errors.  A record that needs
// more (data in a byte payload beside its keys, keys in one of two places)
// declares a static `from_call(CallArguments&&, std::string_view command)`
// instead.  The keys are read in the order the record declares them, and
// the first failure is the result.
//
// Every error is the shell's argument error:
//   invalid args `<key>` for command `<command>`: <cause>
// where the cause says that the key is missing, that the call carried a
// byte payload, or what was expected and what was found.

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/ipc/command_call.h"
#include "shell/support/json.h"

namespace kt::shell {

// The place of one argument, which every argument error names.
struct ArgumentSite {
    std::string_view command;
    std::string_view key;

    // "invalid args `<key>` for command `<command>`: <cause>"
    std::string error(std::string_view cause) const;
    // The cause when the key is missing, or when the call sent bytes.
    std::string missing() const;
    std::string bytes_payload() const;
};

// "expected <what>, found <the kind of value found>".
std::string mismatch(const Json& value, std::string_view expected);

// Turns each binary value in `value` back into its array of byte numbers,
// at any depth.  A call's arguments hold an array of byte numbers as a
// binary value (ByteArrays::as_binary in shell/ipc/page_json.h), which
// only Bytes reads as it is: every other reader sees the array.
void binary_to_arrays(Json& value);

// How one argument value of type T is read; the error is the whole
// argument error, made with `site`.  Defined for std::string, bool,
// double, std::int64_t, std::uint64_t, std::uint32_t, Json,
// std::vector<std::string> and Bytes (an array of byte numbers, or the
// binary value that holds them); other types specialise it where they are
// defined.
template <class T>
struct ArgumentValue;

// A member of a record, bound to its key.
template <class Record, class T>
struct Field {
    std::string_view key;
    T Record::*member;
    bool keeps_default;
};

template <class Record, class T>
constexpr Field<Record, T> field(std::string_view key, T Record::*member) {
    return {key, member, false};
}

// Left out or null, the member keeps the value it was initialised with.
template <class Record, class T>
constexpr Field<Record, T> defaulted(std::string_view key, T Record::*member) {
    return {key, member, true};
}

// A record that lists its keys.
template <class Record>
concept ArgumentRecord = requires {
    Record::fields();
};

// A record that reads the whole call itself.
template <class Record>
concept CallReader = requires(CallArguments&& arguments, std::string_view command) {
    {
        Record::from_call(std::move(arguments), command)
        } -> std::same_as<std::expected<Record, std::string>>;
};

// For commands that take no arguments: whatever the call carried is ignored.
struct NoArguments {
    static constexpr auto fields() { return std::tuple<>{}; }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// One value read as T: a record from its nested object, anything else
// through ArgumentValue.
template <class T>
std::expected<T, std::string> read_value(Json&& value, const ArgumentSite& site);

// The record's keys from a JSON value (for an ordinary call an object; any
// other value holds no key).  The values read are moved out of `arguments`;
// its other members stay, for a second record to read.
template <ArgumentRecord Record>
std::expected<Record, std::string> read_record(Json& arguments, std::string_view command) {
    Record record{};
    std::string error;
    auto fail = [&error](std::string text) {
        error = std::move(text);
        return false;
    };
    auto read_one = [&](const auto& field) {
        using Member = std::remove_cvref_t<decltype(record.*(field.member))>;
        const ArgumentSite site{command, field.key};
        Json* value = nullptr;
        if (arguments.is_object()) {
            auto found = arguments.find(field.key);
            if (found != arguments.end()) value = &*found;
        }
        const bool absent = value == nullptr || value->is_null();
        if constexpr (IsOptional<Member>::value) {
            if (absent) return true;
            auto read = read_value<typename Member::value_type>(std::move(*value), site);
            if (!read) return fail(std::move(read.error()));
            record.*(field.member) = std::move(*read);
            return true;
        } else {
            if (absent && field.keeps_default) return true;
            if (value == nullptr) return fail(site.error(site.missing()));
            auto read = read_value<Member>(std::move(*value), site);
            if (!read) return fail(std::move(read.error()));
            record.*(field.member) = std::move(*read);
            return true;
        }
    };
    std::apply([&](const auto&... fields) { static_cast<void>((read_one(fields) && ...)); },
               Record::fields());
    if (!error.empty()) return std::unexpected(std::move(error));
    return record;
}

template <ArgumentRecord Record>
std::expected<Record, std::string> read_record(Json&& arguments, std::string_view command) {
    return read_record<Record>(arguments, command);
}

// Decodes undecoded arguments in place, leaving JSON or bytes; the error
// is the argument error for `command`.
std::expected<void, std::string> decode_arguments(CallArguments& arguments,
                                                  std::string_view command);

// The call's arguments as `Record`.  A byte payload holds no key: the
// first key the record declares gets the byte-payload error.
template <class Record>
std::expected<Record, std::string> read_arguments(CallArguments&& arguments,
                                                  std::string_view command) {
    if (auto decoded = decode_arguments(arguments, command); !decoded) {
        return std::unexpected(std::move(decoded.error()));
    }
    if constexpr (CallReader<Record>) {
        return Record::from_call(std::move(arguments), command);
    } else {
        static_assert(ArgumentRecord<Record>, "an argument record declares fields() or from_call");
        if (std::holds_alternative<Bytes>(arguments)) {
            constexpr std::size_t kKeys = std::tuple_size_v<decltype(Record::fields())>;
            if constexpr (kKeys == 0) {
                return Record{};
            } else {
                const ArgumentSite site{command, std::get<0>(Record::fields()).key};
                return std::unexpected(site.error(site.bytes_payload()));
            }
        } else {
            return read_record<Record>(std::move(std::get<Json>(arguments)), command);
        }
    }
}

template <class T>
std::expected<T, std::string> read_value(Json&& value, const ArgumentSite& site) {
    if constexpr (!std::is_same_v<T, Bytes>) {
        if (value.is_binary()) binary_to_arrays(value);
    }
    if constexpr (ArgumentRecord<T>) {
        if (!value.is_object()) return std::unexpected(site.error("expected an object"));
        return read_record<T>(std::move(value), site.command);
    } else {
        return ArgumentValue<T>::read(std::move(value), site);
    }
}

#define KESTRIN_ARGUMENT_VALUE(Type)                                               \
    template <>                                                                    \
    struct ArgumentValue<Type> {                                                   \
        static std::expected<Type, std::string> read(Json&&, const ArgumentSite&); \
    }
KESTRIN_ARGUMENT_VALUE(std::string);
KESTRIN_ARGUMENT_VALUE(bool);
KESTRIN_ARGUMENT_VALUE(double);
KESTRIN_ARGUMENT_VALUE(std::int64_t);
KESTRIN_ARGUMENT_VALUE(std::uint64_t);
KESTRIN_ARGUMENT_VALUE(std::uint32_t);
KESTRIN_ARGUMENT_VALUE(Json);
KESTRIN_ARGUMENT_VALUE(std::vector<std::string>);
KESTRIN_ARGUMENT_VALUE(Bytes);
#undef KESTRIN_ARGUMENT_VALUE

}  // namespace kt::shell
