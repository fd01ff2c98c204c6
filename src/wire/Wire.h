#pragma once

// Every backend message in one include.
#include "wire/AccessTokenClaims.h"
#include "wire/EventEnvelope.h"
#include "wire/JSONValue.h"
#include "wire/WireAuth.h"
#include "wire/WireCoding.h"
#include "wire/WireDate.h"
#include "wire/WireEnvelope.h"
#include "wire/WireFriendRequests.h"
#include "wire/WireIdentity.h"
#include "wire/WireInbox.h"
#include "wire/WireInvites.h"
#include "wire/WirePresence.h"
#include "wire/WireProfile.h"
#include "wire/WireRooms.h"
#include "wire/WireRoster.h"
#include "wire/WireTouches.h"
