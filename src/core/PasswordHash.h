#pragma once

#include <QString>

// Passwords are kept as salted Argon2id hashes. An empty stored value means
// "no password" and accepts only an empty entry.
namespace PasswordHash {

// The stored form of a password: empty for an empty password, else a hash.
QString Hash(const QString& password);

// True when the entered password is the one the stored value was made from.
bool Verify(const QString& stored, const QString& entered);

} // namespace PasswordHash
