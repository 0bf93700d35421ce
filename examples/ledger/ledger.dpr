program Ledger;

uses
  Forms,
  Main in 'MAIN.PAS' {MainForm},
  Accounts in 'accounts.pas' {AccountsForm},
  RepView in 'RepView.pas' {ReportView},
  DateUtil in '..\shared\DateUtil.pas';

{$R *.RES}
{$R ICONS.RES}

begin
  Application.CreateForm(TMainForm, MainForm);
  Application.CreateForm(TAccountsForm, AccountsForm);
  Application.CreateForm(TReportView, ReportView);
  Application.Run;
end.
