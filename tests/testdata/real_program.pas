program RealDemo;
{ A small inventory program that uses most of the language's structures.
    It is formatted as it stands; nothing here needs to compile cleanly. }
uses Crt,Dos;

const
MaxItems=20;
    Title    = 'Korva''s demo';
	Eps=1.5E-3;

type
Kind = (Tool, Food, Other);
PItem = ^Item;
Item = record
Name: string[20];
Price:Real;
case K: Kind of
Tool: (Weight: Integer);
Food: (Days: Byte; Cold: Boolean);
Other: ();
end;
Shelf = OBJECT
Items: array[1..MaxItems] of Item;
Count : Integer;
constructor Init;
procedure Add(const I: Item);
function Total: Real; virtual;
end;

VAR
S: Shelf;
Buf: Item;
i,n : integer;

constructor Shelf.Init;
begin
Count:=0;
end;

procedure Shelf.Add(const I: Item);
begin
if Count<MaxItems then
begin
Inc(Count);
Items[Count]:=I;
end
else
WriteLn('Shelf is full: ''',I.Name,'''');
end;

function Shelf.Total: Real;
var
Sum: Real;
j: Integer;
begin
Sum := 0;
for j:=1 to Count do Sum:=Sum+Items[j].Price;
Total:=Sum;
end;

procedure Report(var Sh: Shelf);
	procedure Rule(C: Char; N: Integer);
	var k: Integer;
	begin
		for k := 1 to N do Write(C);
		writeln;
	end;
begin
Rule('=',30);
with Sh do
begin
i := 1;
while (i<=Count) and
(Items[i].Price>Eps) do
begin
with Items[i] do
case Ord(Name[1]) of
65..90: WriteLn(Name:20, Weight:6);
97..122: if Cold then WriteLn(Name:20,' cold') else WriteLn(Name:20,Days:6);
else
WriteLn(Name:20, ' (other)');
end;
i:=i+1
end;
end;
    (* the total,
       with two decimals *)
WriteLn('Total: ',Sh.Total:0:2);
end;

function Checksum(var Data; Size: Word): Byte; assembler;
asm
push ds
lds si,Data
mov cx,Size
xor al,al
@@next:
add al,[si]
inc si
loop @@next
pop ds
end;

BEGIN
ClrScr;
S.Init;
n := 0;
repeat
Inc(n);
Buf.Name := 'Item #'+Chr(Ord('0')+n);
Buf.Price := n*2.5;
if Odd(n) then Buf.Weight := n*100 else Buf.Days := n;   
S.Add(Buf);
until (n>=3) or KeyPressed;
Report(S);
WriteLn('Checksum: ',Checksum(Buf,SizeOf(Buf)),#13#10'done');
END.
