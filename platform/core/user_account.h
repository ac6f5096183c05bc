// The account the program runs under, as the system describes it.
#pragma once

#include <QString>

// The user's display name: the account's full name, else its login name (from the environment
// when the account database has no entry); empty when nothing names the user.
QString hxUserDisplayName();
