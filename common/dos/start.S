// Start-up of a DOS program, and the one place that calls DOS.
//
// The file is an .EXE of the tiny model (dos.ld): DOS loads the image right
// after the 256-byte program segment prefix (PSP), and the header starts it
// with CS = SS = DS = ES = the PSP's segment, so that code, data, .bss and
// stack share one 64 KiB segment at the offsets they were linked for, as in
// a .COM program. Code compiled with -m16 needs exactly that: its pointers
// are offsets into one segment.

	.code16

// The MZ header. Its sizes are the linker's; DOS refuses to start the
// program, with its own message, when memory is short.
	.section .mz_header, "a"
	.ascii "MZ"
	.word __mz_last_page_bytes   // bytes in the last 512-byte page, 0 when full
	.word __mz_pages             // 512-byte pages of the file, the last one counted
	.word 0                      // relocations: none
	.word 2                      // header size in 16-byte paragraphs
	.word __mz_extra_paragraphs  // memory needed past the image: .bss and stack
	.word __mz_extra_paragraphs  // and no more, leaving the rest to DOS
	.word 0xFFF0                 // SS relative to the image: the PSP's segment
	.word __stack_top            // SP
	.word 0                      // checksum, not checked
	.word _start                 // IP
	.word 0xFFF0                 // CS relative to the image: the PSP's segment
	.word 0x1C                   // relocation table offset (an empty table)
	.word 0                      // overlay number: the main program
	.word 0, 0                   // to 32 bytes, two paragraphs

	.section .text.start, "ax"
	.globl _start
_start:
	// 8086 code up to the check of the CPU, which the rest needs to be a
	// 386: FLAGS bits 12-15 cannot be cleared on an 8086, 8088 or 80186,
	// nor set in real mode on a 286. Short jumps only, as the 8086 has.
	pushfw
	pushfw
	popw %ax
	movw %ax, %cx
	andw $0x0FFF, %ax
	pushw %ax
	popfw
	pushfw
	popw %ax
	andw $0xF000, %ax
	cmpw $0xF000, %ax
	je .Lcpu_too_old
	orw $0xF000, %cx
	pushw %cx
	popfw
	pushfw
	popw %ax
	testw $0xF000, %ax
	jnz .Lcpu_is_386
.Lcpu_too_old:
	// 09h: the text at DS:DX up to its '$' (DS is the PSP's segment, as
	// CS), then 4Ch with status 1. Nothing else has been done.
	movw $kDosCpuTooOld, %dx
	movb $0x09, %ah
	int $0x21
	movw $0x4C01, %ax
	int $0x21
.Lcpu_is_386:
	popfw
	cld
	// DOS set SP alone; 32-bit addressing through ESP needs its high half 0.
	movl $__stack_top, %esp
	// DOS does not clear the memory past the image.
	movw $__bss_start, %di
	movw $__bss_end, %cx
	subw %di, %cx
	xorb %al, %al
	rep stosb
	// main through crt.cc; a 32-bit return address, as -m16 code expects.
	calll DosMain
	// 4Ch: terminate with the status in AL.
	movb $0x4C, %ah
	int $0x21

// extern "C" void DosBreak(): the int 23h handler (Ctrl+C), which DOS
// calls from within a DOS call. Whatever DS, ES and the stack are then, it
// takes the program's segment and the top of the program's stack, which
// holds only frames that are never returned to, and calls DosOnBreak
// (system_dos.cc), which ends the program. Interrupts on again: INT turned
// them off, and a floppy disk needs them for the files DosOnBreak deletes.
	.section .text.DosBreak, "ax"
	.globl DosBreak
DosBreak:
	movw %cs, %ax
	movw %ax, %ds
	movw %ax, %es
	movw %ax, %ss
	movl $__stack_top, %esp      // right after SS: no interrupt comes between
	sti
	cld
	calll DosOnBreak

// extern "C" bool DosInt21(DosRegisters* registers): loads AX, BX, CX, DX,
// SI and DI from *registers (six words), executes int 21h, stores the six
// back and returns the carry flag, which DOS sets on failure. ES = DS
// throughout. The registers the C calling convention keeps are restored
// whole, as DOS code need not keep their high halves.
	.section .text.DosInt21, "ax"
	.globl DosInt21
DosInt21:
	pushl %ebp
	pushl %ebx
	pushl %esi
	pushl %edi
	movl 20(%esp), %ebp          // registers, past 4 saved ones and the return address
	movw 0(%ebp), %ax
	movw 2(%ebp), %bx
	movw 4(%ebp), %cx
	movw 6(%ebp), %dx
	movw 8(%ebp), %si
	movw 10(%ebp), %di
	int $0x21
	pushfw
	movl 22(%esp), %ebp          // again: past the flags too
	movw %ax, 0(%ebp)
	movw %bx, 2(%ebp)
	movw %cx, 4(%ebp)
	movw %dx, 6(%ebp)
	movw %si, 8(%ebp)
	movw %di, 10(%ebp)
	popfw
	setc %al
	movzbl %al, %eax
	popl %edi
	popl %esi
	popl %ebx
	popl %ebp
	retl
