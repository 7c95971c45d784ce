#include "platform/store/Store.h"
