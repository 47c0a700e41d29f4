# The program's version: the product version, which the About window shows
# and documents are stamped with, and the file version, each as major,
# minor, third and fourth (build) parts.
resource 'KVER' 1 "Version" {
  u16 7, u16 5, u16 0, u16 0    # product version
  u16 7, u16 5, u16 0, u16 0    # file version
}
