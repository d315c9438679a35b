#include "serial/comm.h"
