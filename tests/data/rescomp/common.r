# Constants shared by the fixture sources.
const kListId = 128
const kGreeting = "Hello"
const kFlags = (0x10 | 0x01)
