// The platform's registries that need nothing beyond list, find, create, update and remove over
// seed collections: one table of routes drives one handler (Platform::entity).
#pragma once

#include <string_view>

namespace quenbal::sandbox {

enum class EntityOp { List, Exists, Create, Update, Remove, Message };

struct EntityRoute {
    const char* method;
    const char* resource;  // "Cliente/Cliente"
    EntityOp op;
    const char* collection;
    const char* idKey;
    const char* empresaKey;  // nullptr: not tied to a company
    bool token;              // false: answered without a Bearer token
    bool idNumber;           // the identifier travels as a number in create/remove answers
    bool statusInRecord;     // create answers carry "status" inside each record
    const char* echo[2];     // members of the stored record repeated in update answers
};

// The route of that method and resource ("Cliente/Cliente"), or nothing.
const EntityRoute* FindEntityRoute(std::string_view method, std::string_view resource);

}  // namespace quenbal::sandbox
