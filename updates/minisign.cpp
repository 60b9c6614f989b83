#include "updates/minisign.h"

#include <QFile>
#include <QList>

#include <sodium.h>

#include <algorithm>
#include <climits>

namespace {

constexpr int key_id_bytes = 8;
constexpr int max_trusted_comment = 8192;

void ensure_sodium() {
    // Safe to call more than once and from several threads.
    if (sodium_init() < 0)
        qFatal("libsodium cannot be initialised");
}

std::optional<QByteArray> decode_base64(const QByteArray& text) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool verify(const QByteArray& signature, const unsigned char* message, unsigned long long size,
            const QByteArray& public_key) {
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()), message, size,
               reinterpret_cast<const unsigned char*>(public_key.constData())) == 0;
}

// A check's outcome as the result of a step on disk.
StepResult result_of(const Checked& checked) {
    if (!checked)
        return StepResult::failure(StepStatus::local_error, checked.error());
    return StepResult::success();
}

} // namespace

Parsed<MinisignKey> parse_minisign_key(const QString& text) {
    const QByteArray line = text.trimmed().toLatin1();
    if (line.isEmpty()) {
        return Parsed<MinisignKey>::refused(
            QStringLiteral("no package public key is configured (packagePublicKey)"));
    }
    const std::optional<QByteArray> bytes = decode_base64(line);
    if (!bytes || bytes->size() != 2 + key_id_bytes + crypto_sign_PUBLICKEYBYTES ||
        !bytes->startsWith("Ed")) {
        return Parsed<MinisignKey>::refused(
            QStringLiteral("the package public key (packagePublicKey) is not a minisign "
                           "public key line"));
    }
    MinisignKey key;
    key.key_id = bytes->mid(2, key_id_bytes);
    key.public_key = bytes->mid(2 + key_id_bytes);
    return key;
}

Parsed<MinisignSignature> parse_minisign_signature(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (lines.size() < 4) {
        return Parsed<MinisignSignature>::refused(
            QStringLiteral("the signature file has fewer than four lines"));
    }
    if (!lines[0].startsWith("untrusted comment: ")) {
        return Parsed<MinisignSignature>::refused(
            QStringLiteral("the signature file does not begin with an untrusted comment"));
    }
    const std::optional<QByteArray> signature_bytes = decode_base64(lines[1].trimmed());
    if (!signature_bytes || signature_bytes->size() != 2 + key_id_bytes + crypto_sign_BYTES) {
        return Parsed<MinisignSignature>::refused(
            QStringLiteral("the signature line of the signature file is malformed"));
    }
    MinisignSignature signature;
    signature.algorithm = signature_bytes->left(2);
    if (signature.algorithm != "ED" && signature.algorithm != "Ed") {
        return Parsed<MinisignSignature>::refused(
            QStringLiteral("the signature file names an unknown algorithm"));
    }
    signature.key_id = signature_bytes->mid(2, key_id_bytes);
    signature.signature = signature_bytes->mid(2 + key_id_bytes);
    static const QByteArray trusted_prefix = "trusted comment: ";
    if (!lines[2].startsWith(trusted_prefix) ||
        lines[2].size() > trusted_prefix.size() + max_trusted_comment) {
        return Parsed<MinisignSignature>::refused(
            QStringLiteral("the signature file has no trusted comment line"));
    }
    signature.trusted_comment = lines[2].mid(trusted_prefix.size());
    // Text read up to a NUL would claim less than what was signed.
    if (signature.trusted_comment.contains('\0')) {
        return Parsed<MinisignSignature>::refused(
            QStringLiteral("the signature's trusted comment holds a NUL byte"));
    }
    const std::optional<QByteArray> global = decode_base64(lines[3].trimmed());
    if (!global || global->size() != crypto_sign_BYTES) {
        return Parsed<MinisignSignature>::refused(
            QStringLiteral("the global signature line of the signature file is malformed"));
    }
    signature.global_signature = *global;
    return signature;
}

struct PackageHasher::State {
    crypto_generichash_state hash;
};

PackageHasher::PackageHasher() : state_(std::make_unique<State>()) {
    ensure_sodium();
    crypto_generichash_init(&state_->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

PackageHasher::~PackageHasher() = default;

void PackageHasher::add(const char* data, qint64 size) {
    crypto_generichash_update(&state_->hash, reinterpret_cast<const unsigned char*>(data),
                              static_cast<unsigned long long>(size));
}

QByteArray PackageHasher::finish() {
    QByteArray digest(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&state_->hash, reinterpret_cast<unsigned char*>(digest.data()),
                             size_t(digest.size()));
    return digest;
}

QString key_id_text(const QByteArray& key_id) {
    QByteArray shown = key_id;
    std::reverse(shown.begin(), shown.end()); // minisign prints the id as a little-endian number
    return QString::fromLatin1(shown.toHex().toUpper());
}

Checked check_minisign(const MinisignKey& key, const MinisignSignature& signature,
                       const QByteArray& prehash, const QByteArray& message) {
    ensure_sodium();
    if (signature.key_id != key.key_id) {
        return Checked::refused(QStringLiteral("the package was signed with key %1, not with the "
                                               "configured key %2")
                                    .arg(key_id_text(signature.key_id), key_id_text(key.key_id)));
    }
    const QByteArray& signed_bytes = signature.prehashed() ? prehash : message;
    if (!verify(signature.signature,
                reinterpret_cast<const unsigned char*>(signed_bytes.constData()),
                static_cast<unsigned long long>(signed_bytes.size()), key.public_key)) {
        return Checked::refused(
            QStringLiteral("the package's signature does not hold: the package is "
                           "damaged or not the one that was signed"));
    }
    const QByteArray global = signature.signature + signature.trusted_comment;
    if (!verify(signature.global_signature,
                reinterpret_cast<const unsigned char*>(global.constData()),
                static_cast<unsigned long long>(global.size()), key.public_key)) {
        return Checked::refused(QStringLiteral("the signature's trusted comment has been altered"));
    }
    return check_holds();
}

StepResult check_minisign_file(const MinisignKey& key, const MinisignSignature& signature,
                               const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return StepResult::failure(
            StepStatus::local_error,
            QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    if (signature.prehashed()) {
        PackageHasher hasher;
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (;;) {
            const qint64 got = file.read(buffer.data(), buffer.size());
            if (got < 0)
                return StepResult::failure(
                    StepStatus::local_error,
                    QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
            if (got == 0)
                break;
            hasher.add(buffer.constData(), got);
        }
        return result_of(check_minisign(key, signature, hasher.finish(), QByteArray()));
    }
    // The legacy form signs the file itself; mapping it avoids a copy.
    if (file.size() == 0)
        return result_of(check_minisign(key, signature, QByteArray(), QByteArray()));
    if (file.size() > INT_MAX)
        return StepResult::failure(
            StepStatus::local_error,
            QStringLiteral("%1 is too large for a legacy signature").arg(path));
    uchar* mapped = file.map(0, file.size());
    if (!mapped)
        return StepResult::failure(
            StepStatus::local_error,
            QStringLiteral("cannot map %1: %2").arg(path, file.errorString()));
    const QByteArray message =
        QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), int(file.size()));
    return result_of(check_minisign(key, signature, QByteArray(), message));
}
