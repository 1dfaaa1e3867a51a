program Demo;
{ A small program to show what Korva does. }
uses crt;
const MaxItems=10;
type
TItem=record
name:string[20];
count:integer;
end;
var items:array[1..MaxItems] of TItem;
i,total:integer;
procedure fill;
var k:integer;
begin
for k:=1 to MaxItems do
begin
items[k].name:='Item';
items[k].count:=k*k;
end;
end;
begin
clrscr;fill;total:=0;
for i:=1 to MaxItems do
if items[i].count>10 then
total:=total+items[i].count
else
writeln('small: ',items[i].count);
case total of
0:writeln('none');
1..99:writeln('some');
else writeln('many: ',total:5);
end;
repeat
dec(total,100)
until total<0;
end.
