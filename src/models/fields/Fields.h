#pragma once

// Each area of the model lists the fields it publishes as X(Type, name,
// initial value); these turn such a list into members.
#define QRL_DECLARE_FIELD(Type, name, initial) Type name = initial;
