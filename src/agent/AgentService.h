#pragma once

namespace AgentService {
// Time limit of one agent request, in milliseconds; tests shorten it.
int &timeoutMs();
}
