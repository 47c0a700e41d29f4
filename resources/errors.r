# The error table: the text the error alert shows for a negative status
# code. Codes missing here fall back to the system's message, then to the
# code's digits.
resource 'SERR' 128 "Errors" {
  error 0 "No error."
  error -4 "This operation is not supported."
  error -34 "The disk is full."
  error -36 "An input or output error occurred."
  error -37 "The file name is not valid."
  error -39 "The end of the file was reached unexpectedly."
  error -40 "A position before the start of the file was asked for."
  error -43 "The file was not found."
  error -45 "The file is locked."
  error -48 "A file of that name already exists."
  error -49 "The file is already open for writing."
  error -50 "A parameter was not valid."
  error -51 "The file reference is not valid."
  error -54 "The file is locked on the disk."
  error -61 "You do not have permission to use this file, or another program is using it."
  error -108 "There is not enough memory."
  error -109 "A block of memory is missing."
  error -185 "A resource is damaged."
  error -192 "A resource was not found."
  error -193 "The resource file was not found."
  error -206 "The audio is not stored in a format this program reads."
  error -2095 "The platform layer is not installed."
  error -2110 "The path is too long."
  error -2114 "The audio data is compressed, or of a size or rate this program does not play."
}
