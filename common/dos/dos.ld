/* Layout of a DOS program (start.S): a 32-byte MZ header, then the image
   that DOS loads at offset 100h of the PSP's segment, then .bss and the
   stack, all in that one 64 KiB segment. */
ENTRY(_start)

/* Hardware interrupts run on the program's stack as well. */
STACK_SIZE = 0x2000;

SECTIONS
{
  . = 0x100 - 32;
  .mz_header : { KEEP(*(.mz_header)) }
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) *(.data.rel.ro .data.rel.ro.*) }
  .data : { *(.data .data.*) }
  /* Nothing runs constructors: every global must be constant-initialised. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  __image_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  . = ALIGN(16) + STACK_SIZE;
  __stack_top = .;
  /* Not in the image; named so that an unplaced section stands out. */
  .symtab 0 : { *(.symtab) }
  .strtab 0 : { *(.strtab) }
  .shstrtab 0 : { *(.shstrtab) }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.llvm_addrsig) }
}

__mz_file_size = __image_end - (0x100 - 32);
__mz_last_page_bytes = __mz_file_size % 512;
__mz_pages = (__mz_file_size + 511) / 512;
/* DOS rounds the loaded image up to whole paragraphs; one more covers that. */
__mz_extra_paragraphs = (__stack_top - __image_end + 15) / 16 + 1;

ASSERT(ADDR(.text) == 0x100, "the MZ header must be 32 bytes")
ASSERT(SIZEOF(.init_array) == 0, "a global needs a constructor, which no start-up code runs")
ASSERT(__stack_top <= 0xFFF0, "code, data and stack exceed the 64 KiB segment")
