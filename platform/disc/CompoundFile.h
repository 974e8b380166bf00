#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/disc/DiscResult.h"

// Compound files (structured storage: storages hold storages and streams) written and read through libgsf.
// Names are checked as the system that reads these files does, which libgsf alone does not: valid UTF-8 of
// at most 31 UTF-16 units, none of '/', '\', ':' and '!', and no two siblings whose names differ only in case.

struct _GsfOutfile;
struct _GsfOutput;
struct _GsfInfile;
struct _GsfInput;

class CompoundStream;

// A storage being written. Children are written one at a time: a child is released before its next
// sibling is created, and every child before its parent.
class CompoundStorage {
public:
    ~CompoundStorage();
    CompoundStorage(const CompoundStorage&) = delete;
    CompoundStorage& operator=(const CompoundStorage&) = delete;

    // Creates the compound file at the path, replacing a file of that name, and gives its root storage.
    static DiscResult createFile(const std::string& path, std::unique_ptr<CompoundStorage>& root);

    DiscResult createStorage(const std::string& name, std::unique_ptr<CompoundStorage>& storage);
    DiscResult createStream(const std::string& name, std::unique_ptr<CompoundStream>& stream);
    // Nothing is held back: commit only reports whether every write so far succeeded.
    DiscResult commit() const;
    // Ends the storage (for the root, writes the file's directory and closes it): the result of that.
    DiscResult release();

private:
    CompoundStorage(_GsfOutfile* outfile, _GsfOutput* sink);
    // A new child of a taken name: a storage or a stream.
    DiscResult newChild(const std::string& name, bool storage, _GsfOutput*& child);

    _GsfOutfile* itsOutfile;
    _GsfOutput* itsSink; // the file under the root storage; null for the others
    std::vector<std::string> itsNames;
    bool itsFailed = false;
};

// A stream being written.
class CompoundStream {
public:
    ~CompoundStream();
    CompoundStream(const CompoundStream&) = delete;
    CompoundStream& operator=(const CompoundStream&) = delete;

    DiscResult write(const void* bytes, std::size_t size);
    DiscResult commit() const;
    DiscResult release();

private:
    friend class CompoundStorage;
    explicit CompoundStream(_GsfOutput* output) : itsOutput(output) {}
    _GsfOutput* itsOutput;
    bool itsFailed = false;
};

// A compound file opened for reading: its tree and the bytes of its streams. Shared by the entries read
// from it, which keep it open.
class CompoundFileReader : public std::enable_shared_from_this<CompoundFileReader> {
public:
    struct Entry {
        std::string name;
        bool storage;
        std::uint64_t size;
        std::vector<Entry> children;
        _GsfInput* input; // the stream's input, owned by the reader; null for storages
    };

    ~CompoundFileReader();
    CompoundFileReader(const CompoundFileReader&) = delete;
    CompoundFileReader& operator=(const CompoundFileReader&) = delete;

    // Opens the file when it is a compound file; kNotStorage when it is something else.
    static DiscResult open(const std::string& path, std::shared_ptr<CompoundFileReader>& reader);

    const Entry& root() const { return itsRoot; }
    // Reads up to size bytes of a stream at an offset: the count read, -1 on failure.
    long long read(const Entry& stream, std::uint64_t offset, void* buffer, std::size_t size);

private:
    CompoundFileReader() = default;
    void list(_GsfInfile* storage, Entry& into);

    _GsfInput* itsSource = nullptr;
    _GsfInfile* itsFile = nullptr;
    Entry itsRoot{};
    std::vector<_GsfInput*> itsInputs;
};
