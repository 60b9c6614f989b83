#pragma once

#include "base/parsed.h"
#include "updates/step_result.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// A minisign public key: the base64 line "RW..." decodes to "Ed", the 8-byte
// key id and the 32-byte Ed25519 key.
struct MinisignKey {
    QByteArray key_id;
    QByteArray public_key;
};

// A minisign signature file: an untrusted comment line; base64 of the
// algorithm ("ED" prehashed with BLAKE2b-512, legacy "Ed" over the file
// itself), the key id and the 64-byte signature; the trusted comment line;
// base64 of the 64-byte global signature over signature and trusted comment.
struct MinisignSignature {
    QByteArray algorithm;
    QByteArray key_id;
    QByteArray signature;
    QByteArray trusted_comment; // without its "trusted comment: " prefix
    QByteArray global_signature;

    // Whether the signature covers the BLAKE2b-512 hash of the file.
    bool prehashed() const { return algorithm == "ED"; }
};

// Parses the configured public key line.
Parsed<MinisignKey> parse_minisign_key(const QString& text);

// Parses the bytes of a .minisig file.
Parsed<MinisignSignature> parse_minisign_signature(const QByteArray& bytes);

// BLAKE2b-512 over data given in pieces, as the prehashed form needs it.
class PackageHasher {
public:
    PackageHasher();
    ~PackageHasher();
    // Adds the next piece of the file.
    void add(const char* data, qint64 size);
    // The 64-byte digest of everything added; the hasher is spent afterwards.
    QByteArray finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The key id as minisign prints it (16 upper-case hex digits).
QString key_id_text(const QByteArray& key_id);

// Checks a signature as minisign -V does: the key ids match, the signature
// holds over `prehash` (the file's BLAKE2b-512) for "ED" or over `message`
// (the whole file) for "Ed", and the global signature holds over the
// signature and the trusted comment.
Checked check_minisign(const MinisignKey& key, const MinisignSignature& signature,
                       const QByteArray& prehash, const QByteArray& message);

// Checks a file on disk: hashes it (or maps it, for the legacy form) and checks.
// A file that cannot be read, or a check that fails, gives a local_error.
StepResult check_minisign_file(const MinisignKey& key, const MinisignSignature& signature,
                               const QString& path);
